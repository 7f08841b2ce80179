/*
 * Pins the URL spelling that build_smb_share_url gives a host, share and optional port, one
 * parameterised test per spelling.
 */
#include "services/network_mount/share_url.h"

#include <gtest/gtest.h>

namespace quorex::network_mount {
namespace {

struct ShareUrlCase {
  std::string host;
  std::string share;
  std::optional<std::uint16_t> port;
  std::string expected;
};

class ShareUrl : public ::testing::TestWithParam<ShareUrlCase> {};

TEST_P(ShareUrl, IsTheOneSpellingOfAShare) {
  const auto& c = GetParam();
  EXPECT_EQ(build_smb_share_url(c.host, c.share, c.port), c.expected);
}

// Blanks and outer slashes are trimmed, and the host is lowercased beyond ASCII (Ä becomes ä)
// while the share keeps its case. Port 445 is left out as the SMB default, but 0 is a given port
// and is written as ":0", unlike nullopt.
INSTANTIATE_TEST_SUITE_P(Spellings, ShareUrl,
                         ::testing::Values(ShareUrlCase{"nas", "Media", std::nullopt, "smb://nas/Media"},
                                           ShareUrlCase{"  NAS\t", " /Media/Photos/ ", std::nullopt,
                                                        "smb://nas/Media/Photos"},
                                           ShareUrlCase{"nas", "Media", 445, "smb://nas/Media"},
                                           ShareUrlCase{"nas", "Media", 8445, "smb://nas:8445/Media"},
                                           ShareUrlCase{"ÄRGER.local", "//x//", std::nullopt, "smb://ärger.local/x"},
                                           ShareUrlCase{"nas", "", 0, "smb://nas:0/"}));

}  // namespace
}  // namespace quorex::network_mount
