// The built-in library's C++ side: number text, the 8-bit case tables, dates, string lists,
// components, streams and script file names.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "script/bridge/declaration_check.h"
#include "script/builtins/component.h"
#include "script/builtins/date_time.h"
#include "core/file_names.h"
#include "script/builtins/register_builtins.h"
#include "script/builtins/streams.h"
#include "script/builtins/string_list.h"
#include "script/builtins/text_functions.h"
#include "script/errors.h"

namespace kx::script::builtins {
namespace {

namespace fs = std::filesystem;

// The declarations must agree with the registered natives in both access modes. With access denied
// the file members are missing altogether, so a script cannot name them, while TSTRINGS itself
// stays registered.
TEST(BuiltinLibrary, RegistrationsMatchTheirDeclarations) {
    for (FileAccess access : {FileAccess::Allowed, FileAccess::Denied}) {
        Registry reg;
        registerBuiltins(reg, access);
        EXPECT_EQ(declarationProblems(reg), std::vector<std::string>{});
        EXPECT_EQ(reg.findClass("TFILESTREAM") != nullptr, access == FileAccess::Allowed);
        EXPECT_EQ(reg.findClass("TSTRINGS")->ownMember("LOADFROMFILE") != nullptr,
                  access == FileAccess::Allowed);
    }
}

// Hex digits fill the 32-bit pattern, so $FFFFFFFF reads as -1, while decimal text must fit the
// signed range and 2147483648 has no value. Leading spaces are skipped, but a leading tab or a
// trailing space makes the text invalid.
TEST(BuiltinLibrary, IntegerText) {
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},
        {"  42", 42},
        {"+7", 7},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},
        {"$FFFFFFFF", -1},
        {"x1f", 31},
        {"0X10", 16},
        {"-$10", -16},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"12 ", std::nullopt},
        {"1e3", std::nullopt},
        {"\t5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInt32(c.text), c.value);
    }
    // The same split holds at 64 bits: sixteen F digits wrap to -1, and a decimal one above the
    // maximum is refused.
    EXPECT_EQ(parseInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(parseInt64("9223372036854775808"), std::nullopt);
    EXPECT_THROW(strToInt("abc"), EScriptError);
}

TEST(BuiltinLibrary, StringIndexesNeverLeaveTheString) {
    std::string s = "abc";
    // Positions count from 1, so 0 and 4 both lie outside "abc", and a negative count removes
    // nothing.
    deleteChars(s, 0, 1);
    deleteChars(s, 4, 1);
    deleteChars(s, 2, -1);
    EXPECT_EQ(s, "abc");
    // The count is cut at the end of the string: from position 2 just "bc" goes.
    deleteChars(s, 2, 1000);
    EXPECT_EQ(s, "a");
    // Insert positions are clamped instead of ignored: -5 puts x in front, giving "xa", and 100
    // appends y.
    insertChars("x", s, -5);
    insertChars("y", s, 100);
    EXPECT_EQ(s, "xay");
    // The start has to be clamped to 1 before the count applies. Counting from INT32_MIN itself
    // would end at -1, before the first character, and give an empty string.
    EXPECT_EQ(copy("abc", INT32_MIN, INT32_MAX), "abc");
    EXPECT_EQ(copy("abc", INT32_MAX, 1), "");
    // The 64-bit count must reach the size check whole; cut to 32 bits, 2^40 would become 0 and
    // pass as an empty string.
    EXPECT_THROW(replicate('a', std::int64_t{1} << 40), EOutOfMemory);
}

TEST(BuiltinLibrary, AnsiCaseTablesPairEveryLetter) {
    int pairs = 0;
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const std::string one(1, ch);
        const std::string upper = ansiUpperCase(one);
        // A byte that changes when raised is a lower-case letter, and lowering the result must
        // lead back to the same byte. Counting these bytes also catches a letter missing from both
        // tables.
        if (upper != one) {
            ++pairs;
            EXPECT_EQ(ansiLowerCase(upper), one) << c;
        }
    }
    // The range à-þ has 31 codes, 30 without the division sign, so the sum is 60.
    EXPECT_EQ(pairs, 26 + 3 + 1 + 30);                         // a-z, š œ ž, ÿ, à-þ without ÷
    EXPECT_EQ(ansiUpperCase("\xDF\xB5\xF7"), "\xDF\xB5\xF7");  // ß µ ÷ stay
}

TEST(BuiltinLibrary, DatesAndTimes) {
    double date = 0;
    EXPECT_FALSE(tryEncodeDate(2023, 2, 29, date));
    EXPECT_FALSE(tryEncodeDate(0, 1, 1, date));
    EXPECT_FALSE(tryEncodeTime(24, 0, 0, 0, date));
    // Day 0 of the date number is 30 December 1899; the values below are counted from it.
    ASSERT_TRUE(tryEncodeDate(1899, 12, 30, date));
    EXPECT_EQ(date, 0);
    // Days run from 1 for Sunday to 7 for Saturday, and the day before day 0 must wrap to 6, not
    // to a zero or negative remainder.
    EXPECT_EQ(dayOfWeek(0), 7);  // a Saturday
    EXPECT_EQ(dayOfWeek(-1), 6);
    // In a negative date the whole part counts days back and the fraction still counts forward
    // from midnight. So -1.25 is 06:00 on 29 December 1899, not 18:00 on the 28th.
    const DateParts before = decodeDate(-1.25);
    EXPECT_EQ(before.day, 29);
    EXPECT_EQ(decodeTime(-1.25).hour, 6);
    const DateParts far = decodeDate(encodeDate(9999, 12, 31));
    EXPECT_EQ(far.year, 9999);
    // A date number far beyond the calendar decodes to year 0 instead of overflowing an integer.
    EXPECT_EQ(decodeDate(1e300).year, 0);
    // This moment is about a microsecond before midnight, so rounding to milliseconds would reach
    // 24:00.
    EXPECT_EQ(decodeTime(0.99999999999).hour, 23);  // never 24
    EXPECT_EQ(dateTimeToUnix(unixToDateTime(1700000000)), 1700000000);
    // Date text is read as year-month-day; a month of 13 and the slash form both throw.
    EXPECT_THROW(strToDate("2000-13-01"), EScriptError);
    EXPECT_THROW(strToDate("01/02/2000"), EScriptError);

    // The moment is Saturday 2026-03-07 14:05:09.042. In the table, mm means minutes after an hour
    // field and the month elsewhere, and a slash comes out as the date separator, a hyphen. An
    // am/pm marker anywhere later in the format switches h to the 12-hour clock.
    const double moment = encodeDate(2026, 3, 7) + encodeTime(14, 5, 9, 42);
    const struct {
        const char* format;
        const char* expected;
    } formats[] = {
        {"d dd ddd dddd", "7 07 Sat Saturday"},
        {"m mm mmm mmmm", "3 03 Mar March"},
        {"yy yyyy", "26 2026"},
        {"h hh n nn s ss z zzz", "14 14 5 05 9 09 42 042"},
        {"hh:mm", "14:05"},
        {"h:nn am/pm", "2:05 pm"},
        {"h:nn A/P", "2:05 P"},
        {"hh ampm", "02 PM"},
        {"t|tt", "14:05|14:05:09"},
        {"c", "2026-03-07 14:05:09"},
        {"ddddd", "2026-03-07"},
        {"dd/mm/yyyy", "07-03-2026"},
        {"'d is' d \"(m)\"", "d is 7 (m)"},
        {"'unterminated", "unterminated"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        EXPECT_EQ(formatDateTime(f.format, moment), f.expected);
    }
    // With a time of exactly midnight, "c" leaves the time part out.
    EXPECT_EQ(formatDateTime("c", encodeDate(2026, 3, 7)), "2026-03-07");
}

TEST(BuiltinLibrary, CommaTextQuotesWhatNeedsIt) {
    TStringList list;
    list.Add("plain");
    list.Add("two words");
    list.Add("a,b");
    list.Add("say \"hi\"");
    list.Add("");
    // A space, a comma, a quote or an empty item calls for quotes, and quotes inside an item are
    // doubled. Without the quotes, the empty last item could not be told from a stray comma.
    EXPECT_EQ(list.GetCommaText(), "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\",\"\"");
    TStringList back;
    back.SetCommaText(list.GetCommaText());
    EXPECT_EQ(back.GetText(), list.GetText());
    // Outside quotes a space separates items just as a comma does, and spaces around a comma add
    // no empty items. The comma at the end does add one, which makes five lines.
    back.SetCommaText(" x y ,  \"q,\" , z,");
    EXPECT_EQ(back.GetText(), "x\r\ny\r\nq,\r\nz\r\n\r\n");
    // CR LF, a lone LF and a lone CR each end a line, and CR LF counts once.
    back.SetText("one\r\ntwo\nthree\rfour");
    EXPECT_EQ(back.GetCount(), 4);
    EXPECT_EQ(back.Get(3), "four");
}

TEST(BuiltinLibrary, SortedListsFindAndApplyTheDuplicatesPolicy) {
    TStringList list;
    list.SetCommaText("pear,Apple,fig");
    // Switching sorting on also reorders the items already present, and letter case does not
    // count: Apple comes before fig.
    list.SetSorted(true);
    EXPECT_EQ(list.GetCommaText(), "Apple,fig,pear");
    std::int32_t index = -1;
    EXPECT_TRUE(list.Find("FIG", index));
    EXPECT_EQ(index, 1);
    // On a miss, Find still sets the index to the place where the text would go: grape belongs
    // between fig at 1 and pear, so 2.
    EXPECT_FALSE(list.Find("grape", index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.Add("apple"), 0);  // ignored: already there
    EXPECT_EQ(list.GetCount(), 3);
    list.SetDuplicates(TDuplicates::Accept);
    list.Add("apple");
    EXPECT_EQ(list.GetCount(), 4);
    list.SetDuplicates(TDuplicates::Error);
    EXPECT_THROW(list.Add("PEAR"), EScriptError);
    // The text "x" is no duplicate and 0 is a valid index; the call fails because a sorted list
    // chooses positions itself.
    EXPECT_THROW(list.Insert(0, "x"), EScriptError);
    // The second apple moved pear from 2 to 3, which is also the last valid index, so Get(4)
    // fails.
    EXPECT_EQ(list.IndexOf("Pear"), 3);
    EXPECT_THROW(list.Get(4), EScriptError);
    EXPECT_THROW(list.Delete(-1), EScriptError);
    EXPECT_THROW(list.PutObject(9, nullptr), EScriptError);
}

TEST(BuiltinLibrary, StringsAssignAndAddStringsCopyLinesAndObjects) {
    TStringList source, target;
    // The tag lives on the stack, so the lists may hold its address but must not delete it.
    TObject tag;
    source.Add("a");
    source.PutObject(0, &tag);
    target.Assign(&source);
    // The number of lines has to be fixed before copying starts, or the list would grow ahead of
    // the loop without end.
    target.AddStrings(&target);  // adding a list to itself doubles it
    EXPECT_EQ(target.GetCommaText(), "a,a");
    EXPECT_EQ(target.GetObject(1), &tag);
    TComponent component(nullptr);
    EXPECT_THROW(target.Assign(&component), EScriptError);
}

TEST(BuiltinLibrary, ComponentsOwnAndDestroyTheirComponents) {
    struct Probe : TComponent {
        Probe(TComponent* owner, int* destroyed) : TComponent(owner), counter(destroyed) {}
        ~Probe() override { ++*counter; }
        int* counter;
    };
    // The counter stands outside the block because the destructors still write to it when the
    // owner goes out of scope.
    int destroyed = 0;
    {
        TComponent owner(nullptr);
        auto* first = new Probe(&owner, &destroyed);
        auto* second = new Probe(&owner, &destroyed);
        // This probe belongs to second, not to owner, so the owner's count stays 2 and it dies
        // together with second.
        new Probe(second, &destroyed);
        first->SetName("First");
        EXPECT_EQ(owner.FindComponent("FIRST"), first);
        // Names must be unique within one owner, and letter case does not make them different.
        EXPECT_THROW(second->SetName("first"), EScriptError);
        EXPECT_EQ(owner.GetComponentCount(), 2);
        EXPECT_EQ(second->GetComponentIndex(), 1);
        // A negative index is clamped to 0, which moves second ahead of first.
        second->SetComponentIndex(-5);
        EXPECT_EQ(owner.GetComponent(0), second);
        EXPECT_THROW(owner.GetComponent(2), EScriptError);
        delete first;  // leaves its owner's list
        EXPECT_EQ(owner.GetComponentCount(), 1);
        EXPECT_EQ(destroyed, 1);
    }
    // Leaving the block destroys owner, which deletes second, which deletes its own child: 1 + 2 =
    // 3. Had first stayed in the list after its deletion, it would be deleted twice here.
    EXPECT_EQ(destroyed, 3);
}

class BuiltinFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("kx_builtins_" + std::to_string(::getpid()));
        fs::create_directories(folder / "Data");
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(BuiltinFiles, FileStreamsWriteSeekAndRead) {
    const std::string name = (folder / "Data" / "Out.bin").string();
    {
        // The block closes the file before it is opened again for reading below.
        TFileStream out(name, TFileStream::kCreate);
        out.WriteBuffer("hello world", 11);
        EXPECT_EQ(out.Write("xy", 100), 2);  // never more than the buffer holds
        EXPECT_EQ(out.GetSize(), 13);
        out.SetPosition(6);
        std::string word;
        // Positions count from 0: reading starts after "hello " and stops at 11, which leaves just
        // the two bytes "xy". The next ReadBuffer demands ten and throws, where Read would return
        // a short count.
        out.ReadBuffer(word, 5);
        EXPECT_EQ(word, "world");
        EXPECT_THROW(out.ReadBuffer(word, 10), EScriptError);
        EXPECT_THROW(out.Seek(-100, TStream::kFromCurrent), EScriptError);
        EXPECT_THROW(out.Seek(0, 7), EScriptError);
        // Shrinking to 5 cuts off the place where the position stood, so it ends up at the new
        // end.
        out.SetSize(5);
        EXPECT_EQ(out.GetPosition(), 5);
    }
    TFileStream in(name, 0);
    std::string all;
    EXPECT_EQ(in.Read(all, 1000), 5);
    EXPECT_EQ(all, "hello");
    EXPECT_EQ(in.Write("no", 2), 0);  // opened for reading
    TFileStream copy((folder / "copy.bin").string(), TFileStream::kCreate);
    // A count of 0 means the whole source from its start: in has already been read to its end, yet
    // all 5 bytes are copied.
    EXPECT_EQ(copy.CopyFrom(&in, 0), 5);
    EXPECT_EQ(copy.GetSize(), 5);
    EXPECT_THROW(TFileStream((folder / "missing").string(), 0), EScriptError);
    // The file exists, so it is the mode 3 that is refused here.
    EXPECT_THROW(TFileStream(name, 3), EScriptError);
}

TEST_F(BuiltinFiles, HandleStreamsLeaveTheHandleOpen) {
    const int fd = ::open((folder / "h.bin").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    {
        THandleStream stream(fd);
        EXPECT_EQ(stream.GetHandle(), fd);
        stream.WriteBuffer("abc", 3);
    }
    // The seek succeeds only on an open descriptor, so it shows that the stream's destructor did
    // not close it; the test closes it itself.
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), 3);
    ::close(fd);
}

TEST_F(BuiltinFiles, ScriptFileNamesIgnoreLetterCaseAndBackslashes) {
    // The temporary stream is destroyed at the end of this statement, so the text is on disk
    // before it is loaded.
    std::ofstream(folder / "Data" / "Scores.TXT") << "1\r\n2\r\n";
    const std::string scriptName = folder.string() + "\\data\\scores.txt";
    EXPECT_EQ(core::resolveFileName(scriptName), (folder / "Data" / "Scores.TXT").string());
    TStringList list;
    list.LoadFromFile(scriptName);
    EXPECT_EQ(list.GetCommaText(), "1,2");
    // The folder part is matched to the existing Data even for a file that does not exist yet,
    // while the new name keeps its letters as given.
    list.SaveToFile(folder.string() + "\\DATA\\new.txt");
    EXPECT_TRUE(fs::exists(folder / "Data" / "new.txt"));
    EXPECT_THROW(list.LoadFromFile(folder.string() + "/nope.txt"), EScriptError);
}

}  // namespace
}  // namespace kx::script::builtins
