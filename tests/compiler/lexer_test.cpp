// Tokens of the script language: literals in every form, case-insensitive keywords, comments,
// and the '..' that must not be read as a real.
#include <gtest/gtest.h>

#include "compiler/lexer.h"

namespace kx::compiler {
namespace {

// Feeds short sources to tokenize and checks the tokens and diagnostics it produces. The helper
// serves the tests of valid input and copies the diagnostics out only when the caller passes a
// pointer; the test of malformed input calls tokenize itself, because it needs the Diagnostics
// object to format messages. The token list closes with a Tok::End token, so a single literal
// gives two tokens.
std::vector<Token> lex(std::string_view source, Diagnostics* out = nullptr) {
    Diagnostics diags("t.pas");
    std::vector<Token> tokens = tokenize(source, diags);
    if (out) *out = diags;
    return tokens;
}

TEST(LexerTest, Literals) {
    struct Case {
        const char* source;
        Tok kind;
        uint64_t intValue;
        const char* text;
    };
    // Quoted parts and character codes that touch form one string token, as 'a'#9'b' shows, and a
    // doubled quote inside a string stands for one quote.
    const Case cases[] = {
        {"42", Tok::IntLit, 42, ""},
        {"$1F", Tok::IntLit, 31, ""},
        {"$FFFFFFFFFFFFFFFF", Tok::IntLit, 0xFFFFFFFFFFFFFFFFull, ""},
        {"'it''s'", Tok::StrLit, 0, "it's"},
        {"#13#10", Tok::StrLit, 0, "\r\n"},
        {"'a'#9'b'", Tok::StrLit, 0, "a\tb"},
        {"#$41", Tok::StrLit, 0, "A"},
        {"''", Tok::StrLit, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<Token> t = lex(c.source);
        ASSERT_EQ(t.size(), 2u) << c.source;
        EXPECT_EQ(t[0].kind, c.kind) << c.source;
        EXPECT_EQ(t[0].intValue, c.intValue) << c.source;
        EXPECT_EQ(t[0].text, c.text) << c.source;
    }
    std::vector<Token> real = lex("1.5e3 2E-2");
    EXPECT_EQ(real[0].kind, Tok::RealLit);
    // 1500 is exactly representable, so equality is fair; 0.02 is not, and the second literal is
    // checked by kind.
    EXPECT_EQ(real[0].realValue, 1500.0L);
    EXPECT_EQ(real[1].kind, Tok::RealLit);
}

TEST(LexerTest, RangesCommentsAndKeywords) {
    std::vector<Token> t = lex("1..5 { brace } (* paren *) // line\n BEGIN End bEgIn");
    // Three tokens come from the range, three from the keywords and one is the end token; comments
    // add none.
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[0].kind, Tok::IntLit);
    EXPECT_EQ(t[1].kind, Tok::DotDot);
    EXPECT_EQ(t[2].kind, Tok::IntLit);
    EXPECT_EQ(t[3].kind, Tok::Begin);
    EXPECT_EQ(t[4].kind, Tok::End_);
    EXPECT_EQ(t[5].kind, Tok::Begin);
    // BEGIN follows a newline and one space, and both line and column count from 1.
    EXPECT_EQ(t[3].pos.line, 2);
    EXPECT_EQ(t[3].pos.col, 2);
    std::vector<Token> id = lex("MyName");
    EXPECT_EQ(id[0].upper, "MYNAME");
    EXPECT_EQ(id[0].text, "MyName");
}

TEST(LexerTest, MalformedInputIsReportedAndSkipped) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"'open", "1:1: error: unterminated string"},
        {"{ open", "1:1: error: unterminated comment"},
        {"(* open", "1:1: error: unterminated comment"},
        {"$", "1:1: error: hexadecimal digits expected after '$'"},
        {"#", "1:1: error: character code expected after '#'"},
        {"#300", "1:1: error: character code out of range"},
        {"99999999999999999999999", "1:1: error: integer literal too large"},
        {"\x01", "1:1: error: unexpected character #1"},
    };
    for (const Case& c : cases) {
        Diagnostics diags("t.pas");
        std::vector<Token> t = tokenize(c.source, diags);
        ASSERT_FALSE(diags.all().empty()) << c.source;
        // Compares the first diagnostic; later ones may follow.
        EXPECT_EQ(diags.format(diags.all().front()), std::string("t.pas:") + c.message) << c.source;
        EXPECT_EQ(t.back().kind, Tok::End);
    }
}

}  // namespace
}  // namespace kx::compiler
