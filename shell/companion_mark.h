#pragma once
// The mark the companion downloader carries in its image, by which the client knows a copy of
// it in the temporary folder as one of its own (and so one it may remove). The text stays the
// same from build to build.

namespace corvale::shell {

inline constexpr char kCompanionMark[] = "corvale companion downloader: a copy of the client's own";

}  // namespace corvale::shell
