// The front end's small pieces on their own: addresses of HTML views, the GBK edge, and the
// queue that carries control changes to the window thread.

#include <gtest/gtest.h>

#include "desktop_program.h"
#include "platform/qt/change_queue.h"
#include "platform/qt/gbk_text.h"
#include "platform/qt/html_view.h"
#include "text/charset.h"

namespace corvale::qt::testing {
namespace {

TEST(QtPieces, AddressesBecomeTheUrlsTheyName) {
    struct Case {
        std::string address;  // GBK, as a control holds it
        QByteArray expected;  // the URL, encoded
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"http://127.0.0.1:18081/sc/index2.php?zh=k1&ml=3",
         "http://127.0.0.1:18081/sc/index2.php?zh=k1&ml=3"},
        {"HTTPS://example.com/a b", "https://example.com/a%20b"},
        // GBK bytes in a query go out as those bytes, not re-encoded as UTF-8.
        {text::Gbk("http://h/p?q=中"), "http://h/p?q=%D6%D0"},
        {text::Gbk("/tmp/用户/1.htm"), "file:///tmp/%E7%94%A8%E6%88%B7/1.htm"},
        {text::Gbk("file:///tmp/1.htm"), "file:///tmp/1.htm"},
        {std::string("/tmp/\xff\xff.htm"), ""},  // not GBK: no file is guessed at
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressUrl(c.address).toEncoded(), c.expected) << text::ToUtf8Lossy(c.address);
    }
}

TEST(QtPieces, TextsCrossTheGbkEdgeBothWays) {
    EXPECT_EQ(ToGbk(QString("帐号：demo")), text::Gbk("帐号：demo"));
    EXPECT_EQ(FromGbk(text::Gbk("帐号：demo")), QString("帐号：demo"));
    // What has no GBK form: "?" for typed text, nothing at all for a file name.
    QString mixed = QString::fromUtf8(
        "\xF0\x9F\x98\x80"
        "中\xEA\xB0\x80");
    EXPECT_EQ(ToGbk(mixed), "?" + text::Gbk("中") + "?");
    EXPECT_FALSE(ToGbkExact(mixed));
    EXPECT_EQ(ShownLines(text::Gbk("一\r\n二\r\n")), QString("一\n二\n"));
    EXPECT_EQ(HeldLines(QString("一\n二")), text::Gbk("一\r\n二"));
}

class ChangeQueueTest : public ::testing::Test {
protected:
    ChangeQueueTest() : model_({Window()}) { model_.create("w"); }

    static gui::WindowDef Window() {
        gui::WindowDef w;
        w.name = "w";
        w.width = 100;
        w.height = 100;
        w.controls = {Control("a", gui::ControlKind::Edit, {0, 0, 10, 10}),
                      Control("b", gui::ControlKind::Edit, {0, 20, 10, 10})};
        return w;
    }
    void set(const std::string& ctl, const std::string& text,
             gui::Property what = gui::Property::Text) {
        model_.write("w", ctl, [&](gui::ControlState& c) { c.text = text; });
        bool wasEmpty = false;
        ASSERT_TRUE(queue_.record(model_, "w", ctl, what, &wasEmpty));
    }
    static std::vector<std::string> Shown(const std::vector<ControlChange>& changes) {
        std::vector<std::string> shown;
        for (const ControlChange& c : changes) shown.push_back(c.state.name + "=" + c.state.text);
        return shown;
    }

    gui::WindowModel model_;
    ChangeQueue queue_;
};

TEST_F(ChangeQueueTest, KeepsTheOrderOfChangesAndFoldsOnlyABurstOfOneControl) {
    set("a", "1");
    set("a", "2");  // a burst: only its last state is needed
    set("b", "x");
    set("a", "3");  // after b: must still come after b
    EXPECT_EQ(Shown(queue_.takeAll()), std::vector<std::string>({"a=2", "b=x", "a=3"}));
    EXPECT_TRUE(queue_.takeAll().empty());
}

TEST_F(ChangeQueueTest, TellsWhenADrainIsNeededAndIgnoresWhatIsGone) {
    bool wasEmpty = false;
    const gui::Property text = gui::Property::Text;
    ASSERT_TRUE(queue_.record(model_, "w", "a", text, &wasEmpty));
    EXPECT_TRUE(wasEmpty);
    ASSERT_TRUE(queue_.record(model_, "w", "b", text, &wasEmpty));
    EXPECT_FALSE(wasEmpty);
    EXPECT_FALSE(queue_.record(model_, "w", "missing", text, &wasEmpty));
    EXPECT_FALSE(queue_.record(model_, "gone", "a", text, &wasEmpty));
}

// Pointing a view at the address it shows loads the page again, also when a later change of the
// same control folds into that one.
TEST_F(ChangeQueueTest, AnAddressSetAgainIsKeptThroughFolding) {
    set("a", "x", gui::Property::Url);
    set("a", "x", gui::Property::Enabled);
    set("b", "y");
    std::vector<ControlChange> changes = queue_.takeAll();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].addressSet);
    EXPECT_FALSE(changes[1].addressSet);
}

TEST_F(ChangeQueueTest, AWindowSnapshotHoldsEveryChangeReadBeforeIt) {
    set("a", "old");
    std::uint64_t snapshotAt = 0;
    std::optional<gui::WindowState> window = queue_.snapshotWindow(model_, "w", &snapshotAt);
    set("a", "new");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->control("a")->text, "old");
    std::vector<ControlChange> changes = queue_.takeAll();
    ASSERT_EQ(changes.size(), 1u);  // the burst folded into its last state, read after
    EXPECT_GT(changes[0].sequence, snapshotAt);
    EXPECT_EQ(changes[0].windowSerial, model_.serial("w"));
}

}  // namespace
}  // namespace corvale::qt::testing
