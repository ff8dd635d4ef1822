// INI topics: selection, sub-topics, listing, deletion and topic views.
#include "ini_helpers.h"

#include <algorithm>
#include <memory>

using vrn::StringBase;
using vrn::TextList;
using vrn::Topic;

// An empty name selects "General", and topic names match in either case, so "general" finds
// [General].
TEST(IniTopics, SelectingAndDescending)
{
    TextIni p("[General]\na=1\n");
    EXPECT_TRUE(p.SetTopic(""));
    EXPECT_EQ(p.GetTopic(), "General");
    EXPECT_TRUE(p.SetTopic("general"));
    EXPECT_EQ(Read(p, "a"), "1");

    // The three texts cover a missing sub-topic, an existing one and an empty file. After closing,
    // TopicExists must answer for General again, as SetTopic did before the descent, and not for
    // the sub-topic just left.
    for (const char *file : {"[General]\na=1\n", "[General]\na=1\n[General\\Paths]\np=1\n", ""}) {
        TextIni q(file);
        const bool general = q.SetTopic("General");
        q.OpenSubTopic("Paths");
        q.CloseSubTopic();
        EXPECT_EQ(q.GetTopic(), "General");
        EXPECT_EQ(q.TopicExists(), general);
    }
    // No topic has been chosen here, so the current name is empty. Descending still joins with a
    // backslash, which gives "\X", and the false result does not undo the move.
    TextIni q;
    EXPECT_EQ(q.GetTopic(), "");
    EXPECT_FALSE(q.OpenSubTopic("X"));
    EXPECT_EQ(q.GetTopic(), "\\X");
}

TEST(IniTopics, Listing)
{
    // Both listings give one level only: A\X shows up as "X" below A, and A\X\Y in neither.
    // Listing replaces what the list held and leaves the current topic alone.
    TextIni p("[A]\na=1\n[A\\X]\nx=1\n[A\\X\\Y]\ny=1\n[B]\nb=1\n");
    TextList out;
    p.ListTopics(out);
    EXPECT_EQ(out, (TextList {"A", "B"}));
    p.SetTopic("A");
    p.ListSubTopics(out);
    EXPECT_EQ(out, (TextList {"X"}));
    EXPECT_EQ(p.GetTopic(), "A");
    // Seen from General, the top-level topics count as the sub-topics, even though this text has
    // no [General].
    p.SetTopic("General");
    p.ListSubTopics(out);
    EXPECT_EQ(out, (TextList {"A", "B"}));
    p.SetTopic("A");
    p.GetTopicLines(out);
    EXPECT_EQ(out, (TextList {"a"}));
}

TEST(IniTopics, DeleteTopicTakesItsSubTopics)
{
    // [AB] is there because it shares the first letter with A: only names that go on with a
    // backslash belong to the deleted topic.
    TextIni p("[General]\ng=1\n[A]\na=1\n[A\\X]\nx=1\n[A\\X\\Y]\ny=1\n[AB]\nb=1\n");
    p.SetTopic("A");
    p.DeleteTopic();
    // Deletion leaves no topic name selected, yet reading still works and falls to General, where
    // g is found.
    EXPECT_EQ(p.GetTopic(), "");
    EXPECT_EQ(Read(p, "g"), "1");
    EXPECT_EQ(p.Text(), "[General]\ng=1\n\n[AB]\nb=1\n\n");
}

TEST(IniTopics, DeleteTopicSpelledInOtherCase)
{
    // With "a" for [A], the lines go but the header and [A\X] stay, unlike a deletion under the
    // exact spelling.
    TextIni p("[A]\na=1\n[A\\X]\nx=1\n");
    p.SetTopic("a");
    p.DeleteTopic();
    EXPECT_EQ(p.Text(), "[A]\n\n[A\\X]\nx=1\n\n");
    // Writing the topic again fills its old place instead of a second header.
    p.SetTopic("a");
    p.WriteString("n", "2");
    EXPECT_EQ(p.Text(), "[A]\nn=2\n\n[A\\X]\nx=1\n\n");
}

TEST(IniTopics, ViewsWorkOnTheirTopic)
{
    // The view is opened as "t" and works on [T]. Its Read leaves the output untouched when the
    // key is missing, whereas ReadString empties it.
    TextIni p("[General]\ng=1\n[T]\nk = v\nItem1=a\nItem2=\nItem3=c\n");
    Topic *t = p.OpenTopic("t");
    StringBase<char> out("keep");
    t->Read("missing", out);
    EXPECT_EQ(out, "keep");
    t->Read("k", out);
    EXPECT_EQ(out, "v");
    TextList list;
    // Item2 has an empty value and still counts as an entry. A prefix without numbered keys clears
    // the list, so the earlier three entries do not remain.
    t->ReadNumberedList("Item", list);
    EXPECT_EQ(list, (TextList {"a", "", "c"}));
    t->ReadNumberedList("Other", list);
    EXPECT_TRUE(list.empty());

    // Cleared by hand so that the check below can only see changes made through the view.
    p.modified = false;
    t->Write(";note", "x");
    t->WriteUInt("n", 7);
    t->WriteUIntList("l", vrn::UIntList {1, 2});
    EXPECT_TRUE(p.modified);
    EXPECT_EQ(t->ReadUInt("n"), 7u);
    vrn::UIntList numbers;
    t->ReadUIntList("l", numbers);
    EXPECT_EQ(numbers, (vrn::UIntList {1, 2}));
    EXPECT_EQ(t->DeleteValue("Item2"), 1u);
    EXPECT_EQ(t->DeleteValue("Item2"), 0u);

    // Reading a missing key with a default also stores that default, hence "fresh=dflt" in the
    // text below. An existing key overrides the variable instead.
    StringBase<char> def("dflt");
    t->ReadWithDefault("fresh", def);
    EXPECT_EQ(def, "dflt");
    StringBase<char> kept("other");
    t->ReadWithDefault("Item3", kept);
    EXPECT_EQ(kept, "c");
    EXPECT_EQ(p.Text(),
        "[General]\ng=1\n\n[T]\nk = v\nItem1=a\nItem3=c\n;note=x\nn=7\nl=1,2\nfresh=dflt\n\n");
}

TEST(IniTopics, ViewDeletionBesideALineUnderTheEmptyKey)
{
    // "=x" is a line with an empty key. Deleting a must remove a's own line only, and the odd line
    // must still show in the text and in the value list.
    TextIni p("[A]\n=x\na=1\nb=2\n");
    Topic *t = p.OpenTopic("A");
    EXPECT_EQ(t->DeleteValue("a"), 1u);
    EXPECT_EQ(p.Text(), "[A]\n=x\nb=2\n\n");
    p.SetTopic("A");
    TextList entries;
    p.ReadValueList(entries);
    EXPECT_EQ(entries, (TextList {"=x", "b=2"}));
}

TEST(IniTopics, ViewSubTopicsLeaveTheProfileAtGeneral)
{
    TextIni p("[T]\nt=1\n[T\\S]\ns=1\n[T\\S\\D]\nd=1\n");
    // OpenSubTopicView works from the current topic, so T has to be selected before S can be
    // found.
    p.SetTopic("T");
    StringBase<char> out;
    p.OpenSubTopicView("S")->Read("s", out);
    EXPECT_EQ(out, "1");
    Topic *top = p.OpenTopic("T");
    EXPECT_TRUE(top->SubTopicExists("S"));
    // Work through views moves the profile's own selection to General, although T was selected
    // above. Code that goes on using the profile directly must call SetTopic again.
    EXPECT_EQ(p.GetTopic(), "General");
    Topic *fresh = top->OpenSubTopic("New");
    fresh->Write("n", "1");
    // S takes S\D with it, while the sibling New stays.
    top->DeleteSubTopic("S");
    EXPECT_EQ(p.GetTopic(), "General");
    EXPECT_FALSE(top->SubTopicExists("S"));
    EXPECT_EQ(p.Text(), "[T]\nt=1\n\n[T\\New]\nn=1\n\n");
}

TEST(IniTopics, NewTopicIsWrittenAtTheEnd)
{
    // Opening a view on a missing topic is a change in itself: Save writes the header although no
    // value was ever set.
    TextIni p("[A]\na=1\n");
    p.OpenTopic("Empty");
    p.Save();
    EXPECT_EQ(p.file, "[A]\na=1\n\n[Empty]\n\n");
}

TEST(IniTopics, ViewsSurviveRemovalAndReparse)
{
    // Both views are opened before the removal and the new Parse, since the test is about pointers
    // that callers still hold. Writing through the view of the removed topic neither throws nor
    // brings [A\S] back.
    TextIni p("[A]\na=1\n[A\\S]\ns=1\n");
    Topic *a = p.OpenTopic("A");
    Topic *s = p.OpenTopic("A\\S");
    a->DeleteSubTopic("S");
    // A view of a removed topic reaches nothing of the profile any more.
    EXPECT_FALSE(s->ValueExists("s"));
    s->Write("x", "1");
    EXPECT_EQ(p.Text(), "[A]\na=1\n\n");

    // Parse replaces the lines of A, so the old view must read a=2 from the new text and write
    // into it.
    p.file = "[A]\na=2\n";
    p.Parse();
    StringBase<char> out;
    a->Read("a", out);
    EXPECT_EQ(out, "2");
    a->Write("b", "3");
    EXPECT_EQ(p.Text(), "[A]\na=2\nb=3\n\n");
}

TEST(IniTopics, ValueWrittenAfterReloadIsSaved)
{
    // The selected name outlives Parse. T is absent from the new text, so the write creates it at
    // the end with the new value alone.
    TextIni p("[T]\nt=1\n");
    EXPECT_TRUE(p.SetTopic("T"));
    p.file = "[U]\nu=1\n";
    p.Parse();
    p.WriteString("t", "2");
    EXPECT_EQ(p.Text(), "[U]\nu=1\n\n[T]\nt=2\n\n");
}

namespace {

// Reverses the text: enough to see that the hook is used both ways, and
// that it gets the value's own bytes.
class ReverseCodec : public vrn::ValueCodec {
public:
    void Encode(const StringBase<char> &, StringBase<char> &text) override
    {
        std::reverse(text.begin(), text.end());
    }
    // Reversing is its own inverse, so this equals Encode. A round trip alone would also pass if
    // neither were called, which is why the stored text is checked too.
    void Decode(const StringBase<char> &, StringBase<char> &text) override
    {
        std::reverse(text.begin(), text.end());
    }
};

} // namespace

TEST(IniTopics, SecureValuesNeedACodec)
{
    // Secure values live under the key with "Secure" added. Without a codec, reading hands out the
    // stored text as it is, while writing throws 2000 and leaves no key behind.
    TextIni p("[T]\npwSecure=stored\n");
    Topic *plain = p.OpenTopic("T");
    StringBase<char> out;
    plain->ReadSecure("pw", out);
    EXPECT_EQ(out, "stored");
    EXPECT_EQ(ThrownNumber([&] { plain->WriteSecure("pin", "1234"); }), 2000);
    EXPECT_FALSE(plain->ValueExists("pinSecure"));

    ReverseCodec codec;
    p.SetCodec(&codec);
    Topic *t = p.OpenTopic("T");
    t->WriteSecure("pin", "1234");
    StringBase<char> stored;
    // A plain read of the stored key shows that Encode ran: 1234 is kept as 4321.
    t->Read("pinSecure", stored);
    EXPECT_EQ(stored, "4321");
    StringBase<char> value("dflt");
    t->ReadSecureWithDefault("pin", value);
    EXPECT_EQ(value, "1234");
    // One, eight and nine characters: padding added to the text or bytes cut from it on the way
    // through the codec would show in the value read back.
    for (const char *text : {"1", "12345678", "123456789"}) {
        t->WriteSecure("code", text);
        StringBase<char> back("stale");
        t->ReadSecure("code", back);
        EXPECT_EQ(back, text);
    }
}

// Parsing a text again decides afresh whether the current topic exists.
TEST(IniTopics, ExistenceOfTheCurrentTopicFollowsEachParse)
{
    TextIni p;
    // SetTopic returns false but still makes X the current name, so the next Parse can find it.
    EXPECT_FALSE(p.SetTopic("X"));
    p.file = "[X]\nk=v\n";
    p.Parse();
    EXPECT_TRUE(p.TopicExists());
    EXPECT_EQ(Read(p, "k"), "v");
    // [Y] also has a key k, so the empty result below proves that reading does not stray into
    // another topic.
    p.file = "[Y]\nk=w\n";
    p.Parse();
    EXPECT_FALSE(p.TopicExists());
    EXPECT_EQ(Read(p, "k"), "");
    p.WriteString("n", "1");
    EXPECT_EQ(p.Text(), "[Y]\nk=w\n\n[X]\nn=1\n\n");

    // The profile kept in memory must notice the topic as soon as WriteValues creates it, with no
    // Parse by the caller.
    std::unique_ptr<vrn::ProfilingImpl> m(vrn::ProfilingImpl::Create(4));
    EXPECT_FALSE(m->SetTopic("X"));
    m->WriteValues("k=v", '\n');
    EXPECT_TRUE(m->TopicExists());
    EXPECT_EQ(Read(*m, "k"), "v");
}

// A view of a topic without a name would take values that no save writes:
// the empty name is refused.
TEST(IniTopics, TheEmptyTopicNameIsRefused)
{
    TextIni p("[A]\na=1\n");
    EXPECT_EQ(ThrownNumber([&] { p.OpenTopic(""); }), 1146);
    EXPECT_FALSE(p.modified);
    EXPECT_EQ(p.Text(), "[A]\na=1\n\n");
}

// A topic name that would not read back as the same one topic is refused
// wherever it would be written, and nothing changes.
TEST(IniTopics, TopicNamesThatWouldMakeOtherTopicsAreRefused)
{
    // Each name holds a closing bracket, a line break or a zero byte; "a]\n[b" would turn into two
    // headers. The length 3 keeps the zero byte from ending the string.
    const std::string names[] = {"a]b", "a]\n[b", "a\nb", "a\rb", std::string("a\0b", 3), "]"};
    for (const std::string &name : names) {
        TextIni p("[A]\na=1\n");
        // Selecting such a name is allowed; the refusal comes with the first call that would write
        // it.
        p.SetTopic(name);
        EXPECT_EQ(ThrownNumber([&] { p.WriteString("k", "v"); }), 1146) << name;
        EXPECT_EQ(ThrownNumber([&] { p.WriteValues("k=v", ';'); }), 1146) << name;
        EXPECT_EQ(ThrownNumber([&] { p.WriteValueList(TextList {"k=v"}); }), 1146) << name;
        EXPECT_EQ(ThrownNumber([&] { p.OpenTopic(name); }), 1146) << name;
        p.SetTopic("A");
        EXPECT_EQ(ThrownNumber([&] { p.OpenSubTopicView(name); }), 1146) << name;
        EXPECT_FALSE(p.modified) << name;
        EXPECT_EQ(p.Text(), "[A]\na=1\n\n") << name;

        std::unique_ptr<vrn::ProfilingImpl> m(vrn::ProfilingImpl::Create(4));
        // The 8 is the length of the text. GetText below returns it without the blank line that a
        // rebuilt text has after each topic, so the refused write left the buffer as loaded.
        m->LoadFromMemory("[A]\na=1\n", 8);
        m->SetTopic(name);
        EXPECT_EQ(ThrownNumber([&] { m->WriteValues("k=v", '\n'); }), 1146) << name;
        StringBase<char> text;
        m->GetText(text);
        EXPECT_EQ(text, "[A]\na=1\n") << name;
    }
    // Blanks, brackets that open and separators are names like any other.
    TextIni p;
    for (const char *name : {" B ", "[B", "B\\C", "B;C"}) {
        p.SetTopic(name);
        p.WriteString("k", "v");
    }
    // Finding the names in a freshly parsed copy shows that blanks and brackets survive the header
    // line.
    TextIni back(p.Text());
    for (const char *name : {" B ", "[B", "B\\C", "B;C"}) {
        EXPECT_TRUE(back.SetTopic(name)) << name;
        EXPECT_EQ(Read(back, "k"), "v") << name;
    }
}
