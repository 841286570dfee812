#pragma once

namespace tarnwick::test {

// A host name that never resolves and never costs a DNS query: its first label is longer than
// the 63 bytes a DNS label may hold, so the resolver refuses it before anything leaves the
// machine. A plain ".invalid" name would still be asked of the configured name server.
inline constexpr char kUnresolvableHost[] =
    "this-label-is-longer-than-dns-allows-so-the-lookup-fails-before-any-query-is-sent.invalid";

} // namespace tarnwick::test
