// Asio's and Beast's compiled parts (the scheduler, reactor, socket calls, parsers, zlib and
// the like), built once here instead of inline in every unit that includes them; the
// library's compile definitions ask for this separate compilation.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
