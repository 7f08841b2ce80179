/*
 * Checks that namespace names come out in the order asked for and that a new manifest lists the
 * four in one fixed order.
 */
#include "artifact_cache/documents.h"

#include <gtest/gtest.h>

namespace quorex::artifact_cache {
namespace {

TEST(ArtifactNamespaceNames, NamesFollowTheNamespacesAndAManifestListsAllFour) {
  using enum ArtifactNamespace;
  // An order unlike the manifest's shows that the input is not sorted.
  EXPECT_EQ(artifact_namespace_names({ProviderPayloads, Thumbnails, MediaProxies, Metadata}),
            (std::vector<std::string>{"provider-payloads", "thumbnails", "media-proxies", "metadata"}));
  auto id = GenerationId::parse("0f0e0d0c-0b0a-4908-8706-050403020100");
  ASSERT_TRUE(id);
  EXPECT_EQ(new_manifest(*id, 7).namespaces,
            (std::vector<std::string>{"thumbnails", "metadata", "media-proxies", "provider-payloads"}));
}

}  // namespace
}  // namespace quorex::artifact_cache
