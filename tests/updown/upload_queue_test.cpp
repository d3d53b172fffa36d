// The upload queue's state file: what it keeps reads back the same, whatever bytes a path holds,
// and a damaged or foreign file gives nothing it cannot stand behind.

#include "updown/upload_queue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace corvale::updown {
namespace {

using Stage = QueuedFile::Stage;

TEST(QueueFile, KeepsEveryPathAndStageAsItWas) {
    const std::vector<QueuedFile> files = {
        {"/home/m/a.rar", 3145728, 1700000000123456789, Stage::Waiting},
        {"/home/m/\xB1\xA8\xB8\xE6 1.7z", 0, 0, Stage::Begun},        // GBK, a blank
        {"/home/m/line\r\nbreak & more.txt", 12, -1, Stage::Failed},  // bytes that end lines
        {std::string("/home/m/x\0y", 11), -1, 5, Stage::Waiting},     // a NUL byte
    };
    // The written text begins with a versioned header line; rfind at position 0 tests for that
    // prefix only.
    const std::string text = FormatQueueFile(files);
    EXPECT_EQ(text.rfind("corvale upload queue 1\n", 0), 0u);
    EXPECT_EQ(ParseQueueFile(text), files);
    // An empty list still gets its header and reads back as an empty list.
    EXPECT_EQ(ParseQueueFile(FormatQueueFile({})), std::vector<QueuedFile>{});
}

TEST(QueueFile, SkipsWhatDoesNotRead) {
    const QueuedFile good{"/a.rar", 1, 2, Stage::Begun};
    const std::string header = "corvale upload queue 1\n";
    // The same entry as good, written as one line: the stage word, the two numbers, then the path
    // bytes in hex.
    const std::string goodLine = "begun 1 2 2f612e726172\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<QueuedFile> expected;
    };
    // A bad line is dropped by itself and the good line after it still reads; a missing or
    // different header drops the whole file.
    const Case cases[] = {
        {"well-formed", header + goodLine, {good}},
        {"another format", "corvale upload queue 2\n" + goodLine, {}},
        {"no header", goodLine, {}},
        {"empty", "", {}},
        {"unknown stage", header + "sent 1 2 2f612e726172\n" + goodLine, {good}},
        {"odd hex", header + "begun 1 2 2f612e72617\n" + goodLine, {good}},
        {"not hex", header + "begun 1 2 2f612e7261zz\n" + goodLine, {good}},
        {"no path", header + "begun 1 2\n" + goodLine, {good}},
        {"empty path", header + "begun 1 2 \n" + goodLine, {good}},
        {"size not a number", header + "begun 1x 2 2f612e726172\n" + goodLine, {good}},
        {"a field too many", header + "begun 1 2 2f612e726172 9\n" + goodLine, {good}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseQueueFile(c.text), c.expected) << c.what;
}

TEST(QueueFile, OneFilePerAccountInTheStateFolder) {
    // Setting XDG_STATE_HOME, with overwrite on, makes the expected paths independent of the
    // machine's environment.
    ASSERT_EQ(::setenv("XDG_STATE_HOME", "/state", 1), 0);
    EXPECT_EQ(QueueFileOf("10001"), "/state/corvale/uploads/10001.queue");
    EXPECT_EQ(QueueFileOf("ab12"), "/state/corvale/uploads/ab12.queue");
    // An account id holding anything but letters and digits becomes "x" plus the hex of its bytes,
    // so "../x" cannot lead out of the uploads folder.
    EXPECT_EQ(QueueFileOf("../x"), "/state/corvale/uploads/x2e2e2f78.queue");
    // An empty account id still gets a file name, the bare "x".
    EXPECT_EQ(QueueFileOf(""), "/state/corvale/uploads/x.queue");
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace corvale::updown
