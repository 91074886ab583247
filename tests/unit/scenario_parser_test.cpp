// Reading scenario files: the lexer's words, escapes and placeholders, the step grammar, and
// faulty lines reported with their line (and column) numbers. Then what the runner builds on:
// the user's reach and how it shows what it saw (its picture files: scenario_pictures_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/error.h"
#include "platform/model/app.h"
#include "platform/model/control.h"
#include "platform/model/form.h"
#include "platform/model/procedures.h"
#include "testkit/scenario_lexer.h"
#include "testkit/scenario_support.h"

using namespace vb::scenario;

namespace {

// The three values fill <pf>, <windir> and <root> in that order, as the lexer tests show: <pf>
// reads as /t/root/pf, <windir> as /t/win and <root> as /t/root.
const Placeholders kPh{"/t/root/pf", "/t/win", "/t/root"};

// Lexes one line that must have no lexical fault and returns only the token texts. On a fault the
// test fails with the lexer's message, and an empty list comes back so the caller's comparison
// still runs.
std::vector<std::string> words(std::string_view line, const Placeholders& ph = kPh) {
    SyntaxError e;
    auto tokens = lexLine(line, ph, e);
    EXPECT_TRUE(tokens.has_value()) << line << ": " << e.message;
    std::vector<std::string> out;
    if (tokens)
        for (const Token& t : *tokens) out.push_back(t.text);
    return out;
}

// Expects the lexer to refuse the line and returns the error it filled in, so a test can check its
// column and message.
SyntaxError lexFault(std::string_view line) {
    SyntaxError e;
    EXPECT_FALSE(lexLine(line, kPh, e).has_value()) << line;
    return e;
}

// Parses one line as a whole scenario and demands exactly one step and no error. When that fails,
// a default Step is returned so later checks fail instead of reading past the end.
Step step(std::string_view line) {
    const Parsed p = parseScenario(line, kPh);
    EXPECT_TRUE(p.errors.empty()) << line << ": " << (p.errors.empty() ? "" : p.errors[0].message);
    EXPECT_EQ(p.steps.size(), 1u) << line;
    return p.steps.empty() ? Step{} : p.steps[0];
}

// The mirror of step: the line must give exactly one error and no step. That error is returned, or
// a default one if none came.
SyntaxError fault(std::string_view line) {
    const Parsed p = parseScenario(line, kPh);
    EXPECT_EQ(p.errors.size(), 1u) << line;
    EXPECT_TRUE(p.steps.empty()) << line;
    return p.errors.empty() ? SyntaxError{} : p.errors[0];
}

using Strings = std::vector<std::string>;

// ---- lexer

TEST(ScenarioLexer, SplitsOnSpacesAndTabsAndRecordsColumns) {
    SyntaxError e;
    // Columns are 1-based and a tab counts as one. "click" starts after two blanks at column 3,
    // and the tab puts "Main.cmd_Save" at 9. Its 13 characters and three blanks put "row" at 25,
    // and "2" lands at 29.
    auto t = lexLine("  click\tMain.cmd_Save   row 2", kPh, e);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->size(), 4u);
    EXPECT_EQ((*t)[0].text, "click");
    EXPECT_EQ((*t)[0].column, 3);
    EXPECT_EQ((*t)[1].text, "Main.cmd_Save");
    EXPECT_EQ((*t)[1].column, 9);
    EXPECT_EQ((*t)[3].column, 29);
    EXPECT_FALSE((*t)[1].quoted);
}

TEST(ScenarioLexer, QuotedEscapes) {
    EXPECT_EQ(words(R"("a \"b\" c")"), Strings{"a \"b\" c"});
    EXPECT_EQ(words(R"("back\\slash")"), Strings{"back\\slash"});
    EXPECT_EQ(words(R"("\r\n\t")"), Strings{"\r\n\t"});
    // Each \x escape takes two hex digits in either case and may give any byte, NUL included, so
    // the expected value is built with an explicit length.
    EXPECT_EQ(words(R"("\x41\x7a\xFF\x00")"), (Strings{std::string("Az\xFF\0", 4)}));
    // An empty quoted pair is a word of its own, so the two of them give two empty strings around
    // x.
    EXPECT_EQ(words(R"("" x "")"), (Strings{"", "x", ""}));
    // Blanks inside quotes belong to the value.
    EXPECT_EQ(words("\"  two  words \""), Strings{"  two  words "});
}

TEST(ScenarioLexer, QuotedWordsAreMarked) {
    SyntaxError e;
    auto t = lexLine(R"(rows "rows")", kPh, e);
    ASSERT_TRUE(t);
    EXPECT_FALSE((*t)[0].quoted);
    EXPECT_TRUE((*t)[1].quoted);
    EXPECT_EQ((*t)[1].text, "rows");
}

TEST(ScenarioLexer, BareWordsKeepBackslashes) {
    // Outside quotes a backslash is plain text, so neither the \E nor the \x here is decoded.
    EXPECT_EQ(words(R"(lang\English\x41)"), Strings{R"(lang\English\x41)"});
}

TEST(ScenarioLexer, PlaceholdersInBareAndQuotedWords) {
    EXPECT_EQ(words("<pf>/RANDOM.CFG <windir> <root>/VANTRY.DIR"),
              (Strings{"/t/root/pf/RANDOM.CFG", "/t/win", "/t/root/VANTRY.DIR"}));
    // Inside quotes placeholders still expand, even when glued to other text or to each other, and
    // escapes are decoded around them.
    EXPECT_EQ(words(R"("<pf>" "Folder=<pf>\\lang" "<root><windir>")"),
              (Strings{"/t/root/pf", "Folder=/t/root/pf\\lang", "/t/root/t/win"}));
}

TEST(ScenarioLexer, EscapedOrUnknownPlaceholdersStayAsWritten) {
    // An escape is the way to write the placeholder's own text.
    EXPECT_EQ(words(R"("\x3cpf>")"), Strings{"<pf>"});
    // A different letter case, a missing closing bracket, an unknown name and a bracketed word
    // with text before it are all kept as written.
    EXPECT_EQ(words("<PF> <pf <foo> a<b>"), (Strings{"<PF>", "<pf", "<foo>", "a<b>"}));
    // Placeholders are text, not patterns: their values are not scanned again.
    const Placeholders tricky{"<root>", "w", "r"};
    EXPECT_EQ(words("<pf>", tricky), Strings{"<root>"});
}

TEST(ScenarioLexer, LexicalFaultsNameTheColumn) {
    // An unclosed value is reported at its opening quote, the sixth character.
    auto e = lexFault(R"(file "unclosed)");
    EXPECT_EQ(e.column, 6);
    EXPECT_NE(e.message.find("not closed"), std::string::npos);

    // A bad escape is reported at its backslash, column 8, and the message repeats the escape
    // itself.
    e = lexFault(R"(file "a\qb")");
    EXPECT_EQ(e.column, 8);
    EXPECT_NE(e.message.find("\\q"), std::string::npos);

    // Too few hex digits, or a digit that is not hex, point at the backslash in column 2.
    EXPECT_EQ(lexFault(R"("\x4")").column, 2);
    EXPECT_EQ(lexFault(R"("\xg0")").column, 2);
    // A backslash that ends the line is reported at its own column, 14.
    EXPECT_EQ(lexFault(R"(x "ends with \)").column, 14);
    // A quote inside a bare word is refused where it stands, column 7.
    EXPECT_EQ(lexFault(R"(file a"b")").column, 7);
    // Text glued to a closing quote is refused at its first character: the value ends at column 4,
    // so c is column 5.
    EXPECT_EQ(lexFault(R"("ab"cd)").column, 5);
    // A quote that the escape hides does not close the value.
    EXPECT_EQ(lexFault(R"("abc\")").column, 1);
}

TEST(ScenarioLexer, FileSkipsCommentsAndBlankLinesAndNumbersEveryLine) {
    const std::string text =
        "# heading\n\n   # indented comment\r\nstart\r\n\t\nclick Main.A # not a comment\radvance 5";
    const Lexed l = lexScenario(text, kPh);
    ASSERT_TRUE(l.errors.empty());
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(l.lines[0].number, 4);
    EXPECT_EQ(l.lines[1].number, 6);
    EXPECT_EQ(l.lines[1].tokens.size(), 6u);  // "#" only starts a comment at the line's start
    EXPECT_EQ(l.lines[2].number, 7);          // a lone CR ends a line too
    EXPECT_EQ(l.lines[2].tokens[1].text, "5");
}

TEST(ScenarioLexer, EveryFaultyLineIsReportedWithItsNumber) {
    const Lexed l = lexScenario("start\n\"open\nclick Main.A\nfile \"\\z\"\n", kPh);
    ASSERT_EQ(l.errors.size(), 2u);
    EXPECT_EQ(l.errors[0].line, 2);
    EXPECT_EQ(l.errors[1].line, 4);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.lines[1].number, 3);
}

TEST(ScenarioLexer, QuoteWordReadsBackAsTheSameText) {
    // The samples cover blanks, quotes, backslashes, control bytes, a NUL, non-ASCII bytes,
    // placeholder text and a hash. Bare, <pf>/x would expand, so quoteWord must write it in a form
    // that reads back unexpanded.
    const Strings samples = {
        "plain",    "",       "two words",   "q\"uote", "back\\slash", "\r\n\t", std::string("nul\0byte", 8),
        "\x7f\x01", "<pf>/x", "caf\xC3\xA9", "#hash",   "<b>"};
    for (const std::string& s : samples) {
        const std::string q = quoteWord(s);
        SyntaxError e;
        auto t = lexLine(q, kPh, e);
        ASSERT_TRUE(t) << q << ": " << e.message;
        ASSERT_EQ(t->size(), 1u) << q;
        EXPECT_EQ((*t)[0].text, s) << q;
    }
    // A word that needs no quoting comes back unchanged, so an unknown placeholder like <b> stays
    // bare. An empty word needs the two quotes to exist at all.
    EXPECT_EQ(quoteWord("plain"), "plain");
    EXPECT_EQ(quoteWord("<b>"), "<b>");
    EXPECT_EQ(quoteWord(""), "\"\"");
}

// ---- steps

TEST(ScenarioSteps, TheExampleScenarioParses) {
    const std::string text =
        "# Saving with no rotation mode selected writes -1.\n"
        "data\nremove START.1ST\nstart\nadvance 7000\nclick Main.CoolButton6\n"
        "expect message 100 64\nexpect file RANDOM.CFG lines \"-1\"\n"
        "expect Main.Panel_Options.Visible true\nexpect cwd <pf>\n";
    const Parsed p = parseScenario(text, kPh);
    ASSERT_TRUE(p.errors.empty());
    ASSERT_EQ(p.steps.size(), 9u);
    const Op ops[] = {Op::Data,          Op::Remove,     Op::Start,          Op::Advance,  Op::Click,
                      Op::ExpectMessage, Op::ExpectFile, Op::ExpectProperty, Op::ExpectCwd};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(p.steps[i].op, ops[i]) << i;
    EXPECT_EQ(p.steps[0].line, 2);
    EXPECT_EQ(p.steps[3].numbers, std::vector<long long>{7000});
    EXPECT_EQ(p.steps[5].numbers, (std::vector<long long>{100, 64}));
    EXPECT_EQ(p.steps[5].word, "standard");
    EXPECT_EQ(p.steps[6].word, "lines");
    EXPECT_EQ(p.steps[6].values, Strings{"-1"});
    EXPECT_EQ(p.steps[7].name.form, "Main");
    EXPECT_EQ(p.steps[7].name.control, "Panel_Options");
    EXPECT_EQ(p.steps[7].name.property, "Visible");
    EXPECT_EQ(p.steps[8].path, "/t/root/pf");
}

TEST(ScenarioSteps, Names) {
    // A control may carry an index in parentheses. name.text() rebuilds the same dotted text, and
    // the quoted value keeps its blank.
    Step s = step("expect Main.Label1(12).Caption \"x y\"");
    EXPECT_EQ(s.name.control, "Label1");
    EXPECT_EQ(s.name.index, 12);
    EXPECT_EQ(s.name.text(), "Main.Label1(12).Caption");
    EXPECT_EQ(s.values, Strings{"x y"});

    // With only two parts, the second is taken as a property of the form itself and control stays
    // empty.
    s = step("expect Main.Caption \"Vantry 3.5\"");
    EXPECT_EQ(s.op, Op::ExpectProperty);
    EXPECT_TRUE(s.name.control.empty());
    EXPECT_EQ(s.name.property, "Caption");

    // mousemove takes a form alone or a form and a control, followed by two numbers that may be
    // zero or negative.
    s = step("mousemove Main 7740 0");
    EXPECT_TRUE(s.name.control.empty());
    EXPECT_EQ(s.numbers, (std::vector<long long>{7740, 0}));
    EXPECT_EQ(step("mousemove Main.img_About -15 30").name.control, "img_About");

    // For call, the part after the dot is kept in the control field even though it names a
    // procedure.
    s = step("call Main.ImageFolder_Refresh");
    EXPECT_EQ(s.name.form, "Main");
    EXPECT_EQ(s.name.control, "ImageFolder_Refresh");

    // Each of these is refused with a message: a missing or empty part, a control starting with a
    // digit, an empty or non-numeric index, the wrong number of parts for the step, an index on
    // the form or on a call, a control on close, and a quoted name.
    for (const char* bad : {"click Main", "click Main.", "click Main..X", "click Main.1X", "click Main.X()",
                            "click Main.X(a)", "click Main.X.Y", "click Main(1).X", "call Main.X(1)",
                            "close Main.X", "set Main.X(1) 5", "set Main.A.B.C 5", "click \"Main.X\""})
        EXPECT_FALSE(fault(bad).message.empty()) << bad;
}

TEST(ScenarioSteps, KeywordsMustBeBareWords) {
    // After the name, the bare word rows picks the rows expectation and the remaining words become
    // its values. A quoted value may hold a pipe and stays one value.
    EXPECT_EQ(step("expect Main.ListView1 rows a \"b|c\"").op, Op::ExpectRows);
    EXPECT_EQ(step("expect Main.ListView1 rows a \"b|c\"").values, (Strings{"a", "b|c"}));
    // rows with nothing after it gives an empty list of values.
    EXPECT_EQ(step("expect Main.ListView1 rows").values, Strings{});
    EXPECT_EQ(step("expect Main.ListView1 columns Name Size").op, Op::ExpectColumns);
    EXPECT_EQ(step("expect Main.ListView1 selected 1 3").numbers, (std::vector<long long>{1, 3}));
    // Quoted, "rows" is the form property's value.
    Step s = step("expect Main.Tag \"rows\"");
    EXPECT_EQ(s.op, Op::ExpectProperty);
    EXPECT_EQ(s.values, Strings{"rows"});
    // A quoted step word is no step.
    EXPECT_NE(fault("\"start\"").message.find("unknown step"), std::string::npos);
    EXPECT_NE(fault("expect \"ended\"").message.find("unknown expectation"), std::string::npos);
}

TEST(ScenarioSteps, Files) {
    // A file step with no content word leaves word empty and keeps the path as written.
    Step s = step("file a.txt");
    EXPECT_EQ(s.op, Op::File);
    EXPECT_EQ(s.word, "");
    EXPECT_EQ(s.path, "a.txt");

    // The path expands placeholders. After lines, each word, bare or quoted and even empty,
    // becomes one line.
    s = step("file <pf>/x lines one \"two words\" \"\"");
    EXPECT_EQ(s.path, "/t/root/pf/x");
    EXPECT_EQ(s.values, (Strings{"one", "two words", ""}));

    // bytes takes hex words of any even length in either case and joins them into one value: FF,
    // d8, ff00 and 0A give five bytes.
    s = step("file x bytes FF d8 ff00 0A");
    EXPECT_EQ(s.values, Strings{std::string("\xFF\xD8\xFF\x00\x0A", 5)});
    // A word with an odd count of digits is refused at that word: F stands at column 14. GG, at
    // column 17, is not hex.
    EXPECT_EQ(fault("file x bytes F").column, 14);
    EXPECT_EQ(fault("file x bytes FF GG").column, 17);

    // size takes one number that may not be negative, text needs exactly one value, and bits is
    // not a content word.
    EXPECT_EQ(step("file x size 4096").numbers, std::vector<long long>{4096});
    EXPECT_FALSE(fault("file x size -1").message.empty());
    EXPECT_FALSE(fault("file x text").message.empty());
    EXPECT_FALSE(fault("file x text a b").message.empty());
    EXPECT_FALSE(fault("file x bits 3").message.empty());
}

TEST(ScenarioSteps, Pictures) {
    // picture takes a path, a format, a size written WIDTHxHEIGHT and a depth. numbers holds
    // width, height and depth in that order.
    Step s = step("picture img/a.png png 640x480 32");
    EXPECT_EQ(s.word, "png");
    EXPECT_EQ(s.numbers, (std::vector<long long>{640, 480, 32}));
    // The depth may be left out, which leaves two numbers.
    EXPECT_EQ(step("picture a.bmp bmp 3x2").numbers.size(), 2u);
    EXPECT_EQ(step("picture a.bmp bmp 3x2 8").numbers[2], 8);
    // jpg and tif are refused as formats for this step, and so is a bmp depth of 2.
    EXPECT_FALSE(fault("picture a.jpg jpg 3x2 24").message.empty());
    EXPECT_FALSE(fault("picture a.bmp bmp 3x2 2").message.empty());
    EXPECT_FALSE(fault("picture a.tif tif 3x2").message.empty());
    // Each size here is refused: a zero side, a missing side, another separator, a sign, a third
    // part and an eleven-digit width.
    for (const char* size : {"0x5", "5x0", "5x", "x5", "5*5", "-5x5", "5x5x5", "12345678901x1"})
        EXPECT_FALSE(fault(std::string("picture a.gif gif ") + size).message.empty()) << size;

    // expect picture takes a path, a size and an optional format. Without a format, word is empty.
    s = step("expect picture <windir>/Vantry.bmp 1024x768 bmp");
    EXPECT_EQ(s.op, Op::ExpectPicture);
    EXPECT_EQ(s.path, "/t/win/Vantry.bmp");
    EXPECT_EQ(s.word, "bmp");
    EXPECT_EQ(step("expect picture a 1x1").word, "");
}

TEST(ScenarioSteps, Timestamps) {
    // The time must be one quoted word. It splits into year, month, day, hour, minute and second,
    // in that order.
    Step s = step("mtime a.jpg \"2004/02/29 23:59:58\"");
    EXPECT_EQ(s.numbers, (std::vector<long long>{2004, 2, 29, 23, 59, 58}));
    long long t[6];
    EXPECT_TRUE(parseTimestamp("2000/02/29 00:00:00", t));   // divisible by 400: leap
    EXPECT_FALSE(parseTimestamp("1900/02/29 00:00:00", t));  // before 1970 anyway
    EXPECT_FALSE(parseTimestamp("2100/02/29 00:00:00", t));  // divisible by 100: not leap
    // 2005 is not a leap year, April has 30 days, months stop at 12 and hours stop at 23.
    EXPECT_FALSE(parseTimestamp("2005/02/29 00:00:00", t));
    EXPECT_FALSE(parseTimestamp("2005/04/31 00:00:00", t));
    EXPECT_FALSE(parseTimestamp("2005/13/01 00:00:00", t));
    EXPECT_FALSE(parseTimestamp("2005/12/01 24:00:00", t));
    // Only slashes separate the date, each field needs its two digits, and nothing may follow the
    // seconds.
    EXPECT_FALSE(parseTimestamp("2005-12-01 10:00:00", t));
    EXPECT_FALSE(parseTimestamp("2005/12/1 10:00:00", t));
    EXPECT_FALSE(parseTimestamp("2005/12/01 10:00:00 ", t));
    // The time is one word: unquoted it is two, and the first alone is no time.
    EXPECT_FALSE(fault("mtime a 2005/12/01 10:00:00").message.empty());
}

TEST(ScenarioSteps, PlatformAnswers) {
    // online takes yes or no and stores the answer in flag. Any other word is refused.
    EXPECT_TRUE(step("online yes").flag);
    EXPECT_FALSE(step("online no").flag);
    EXPECT_FALSE(fault("online maybe").message.empty());
    // windows takes MAJOR.MINOR and an optional third number that defaults to 2.
    EXPECT_EQ(step("windows 6.0").numbers, (std::vector<long long>{6, 0, 2}));
    EXPECT_EQ(step("windows 4.10 1").numbers, (std::vector<long long>{4, 10, 1}));
    // The version needs both parts, each a number, and may not have a third part.
    for (const char* bad : {"windows 5", "windows .1", "windows 5.", "windows 5.1.2", "windows a.b"})
        EXPECT_FALSE(fault(bad).message.empty()) << bad;
    EXPECT_EQ(step("screen 800 600").numbers, (std::vector<long long>{800, 600}));
    EXPECT_TRUE(step("instance another").flag);
    EXPECT_EQ(step("answer YES").numbers[0], 6);
    EXPECT_EQ(step("answer NO").numbers[0], 7);
    EXPECT_EQ(step("answer OK").numbers[0], 1);
    EXPECT_EQ(step("input \"\"").values, Strings{""});

    // program takes a path and a behaviour word. For exits, the exit code and the delay after
    // after are stored as two numbers.
    Step s = step("program fresco.exe exits 3 after 2500");
    EXPECT_EQ(s.path, "fresco.exe");
    EXPECT_EQ(s.word, "exits");
    EXPECT_EQ(s.numbers, (std::vector<long long>{3, 2500}));
    // Without after, the delay is 0, and the exit code may be negative.
    EXPECT_EQ(step("program fresco.exe exits -1").numbers, (std::vector<long long>{-1, 0}));
    EXPECT_EQ(step("program surplex.exe missing").word, "missing");
    // exits needs its code, and after needs its number.
    EXPECT_FALSE(fault("program x exits").message.empty());
    EXPECT_FALSE(fault("program x exits 0 after").message.empty());

    // For transfer, picture keeps the format as a value and the size as two numbers. cut adds a
    // third number, which may not be negative.
    s = step("transfer http://a/b.jpg picture jpg 800x600");
    EXPECT_EQ(s.word, "picture");
    EXPECT_EQ(s.values, Strings{"jpg"});
    EXPECT_EQ(s.numbers, (std::vector<long long>{800, 600}));
    EXPECT_EQ(step("transfer http://a/b.gif picture gif 80x60 cut 500").numbers,
              (std::vector<long long>{80, 60, 500}));
    EXPECT_FALSE(fault("transfer http://a/b.gif picture gif 80x60 cut -1").message.empty());
    // error puts its code first in numbers.
    EXPECT_EQ(step("transfer http://a error 404").numbers[0], 404);
    EXPECT_EQ(step("http http://a/v.js body \"x\"").values, Strings{"x"});
    EXPECT_EQ(step("browser MyExplorer.WebBrowser1 at http://a").values, Strings{"http://a"});
}

TEST(ScenarioSteps, Acts) {
    // The row form sets flag and stores the row number. Row 0 is refused, and so is any word other
    // than row.
    Step s = step("click Main.ListView1 row 2");
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.numbers, std::vector<long long>{2});
    EXPECT_FALSE(step("dblclick Main.img_About").flag);
    EXPECT_FALSE(fault("click Main.ListView1 row 0").message.empty());
    EXPECT_FALSE(fault("click Main.ListView1 line 2").message.empty());

    // A bare cancel sets flag and leaves values empty. Quoted, cancel is the text to type.
    s = step("edit Main.ListView1 3 cancel");
    EXPECT_TRUE(s.flag);
    EXPECT_TRUE(s.values.empty());
    s = step("edit Main.ListView1 3 \"cancel\"");
    EXPECT_FALSE(s.flag);
    EXPECT_EQ(s.values, Strings{"cancel"});

    // key takes a key number and an optional second number that defaults to 0.
    EXPECT_EQ(step("key Main.txt_GetURL 13").numbers, (std::vector<long long>{13, 0}));
    EXPECT_EQ(step("key Main.txt_GetURL 46 1").numbers, (std::vector<long long>{46, 1}));
    EXPECT_FALSE(fault("check Main.chk_Tray 2").message.empty());
    // select with no numbers is allowed and stores none.
    EXPECT_EQ(step("select Main.ListView1").numbers.size(), 0u);
    EXPECT_EQ(step("select Main.ListView1 1 4").numbers, (std::vector<long long>{1, 4}));
    EXPECT_EQ(step("set Main.txt_StartTimer.Text \"\"").values, Strings{""});
    EXPECT_EQ(step("close StartForm").name.form, "StartForm");
    // advance refuses a negative time, and start takes no words at all.
    EXPECT_FALSE(fault("advance -1").message.empty());
    EXPECT_FALSE(fault("start now").message.empty());
}

TEST(ScenarioSteps, Expectations) {
    // The optional last word of expect message picks the prompt's form. code is one of the forms;
    // fancy is not.
    Step s = step("expect message 7 20 code");
    EXPECT_EQ(s.numbers, (std::vector<long long>{7, 20}));
    EXPECT_EQ(s.word, "code");
    EXPECT_FALSE(fault("expect message 7 20 fancy").message.empty());
    // waited is an optional bare word stored in flag. not-started does not accept it.
    EXPECT_EQ(step("expect started fresco.exe waited").flag, true);
    EXPECT_EQ(step("expect started fresco.exe").flag, false);
    EXPECT_FALSE(fault("expect not-started fresco.exe waited").message.empty());
    EXPECT_EQ(step("expect tray removed").word, "removed");
    // popup names the menu as a control and keeps the default item's name in word.
    s = step("expect popup Main.mnuTray default mnuRestore");
    EXPECT_EQ(s.name.control, "mnuTray");
    EXPECT_EQ(s.word, "mnuRestore");
    // The item may be named with its form, which must be the menu's.
    EXPECT_EQ(step("expect popup Main.mnuTray default Main.mnuRestore").word, "mnuRestore");
    // The item's form, Other, differs from the menu's form, so it is refused at the item's column,
    // 35.
    EXPECT_EQ(fault("expect popup Main.mnuTray default Other.mnuRestore").column, 35);
    // The item may not carry an index, and it must be given.
    EXPECT_FALSE(fault("expect popup Main.mnuTray default Main.mnuRestore(1)").message.empty());
    EXPECT_FALSE(fault("expect popup Main.mnuTray default").message.empty());
    EXPECT_EQ(step("expect file a absent").word, "absent");
    EXPECT_EQ(step("expect file a lines").values, Strings{});
    EXPECT_EQ(step("expect error 53").numbers[0], 53);
    EXPECT_EQ(step("expect no-error").op, Op::ExpectNoError);
    EXPECT_EQ(step("expect request vantry-gallery.localhost:8642 /x").values.size(), 2u);
    // A word left over after a complete step is refused at its own column: now stands at 14.
    EXPECT_EQ(fault("expect ended now").column, 14);
    // With nothing after expect there is no word to point at, so the column is 0.
    EXPECT_EQ(fault("expect").column, 0);
}

TEST(ScenarioSteps, PhasesFollowTheGrammar) {
    // Each op maps to a phase: preparing, the platform's answers, the acts, or the expectations.
    EXPECT_EQ(phaseOf(Op::Cd), Phase::Prepare);
    EXPECT_EQ(phaseOf(Op::Online), Phase::Answer);
    EXPECT_EQ(phaseOf(Op::Browser), Phase::Answer);
    EXPECT_EQ(phaseOf(Op::Start), Phase::Act);
    EXPECT_EQ(phaseOf(Op::Advance), Phase::Act);
    EXPECT_EQ(phaseOf(Op::ExpectProperty), Phase::Expect);
    EXPECT_EQ(phaseOf(Op::ExpectNoError), Phase::Expect);
}

TEST(ScenarioSteps, BadLinesAreReportedInOrderWithTheirNumbers) {
    const std::string text =
        "data\n"
        "frobnicate x\n"  // 2: unknown step
        "# fine\n"
        "click Main.A\n"
        "file \"a\\q\"\n"          // 5: lexical
        "expect Main.A.Caption\n"  // 6: value missing
        "advance 10 20\n";         // 7: left over
    const Parsed p = parseScenario(text, kPh);
    // All four faults are reported once each and in line order. Faulty lines give no step, so only
    // data and click remain.
    ASSERT_EQ(p.errors.size(), 4u);
    EXPECT_EQ(p.errors[0].line, 2);
    EXPECT_EQ(p.errors[0].column, 1);
    EXPECT_NE(p.errors[0].message.find("frobnicate"), std::string::npos);
    EXPECT_EQ(p.errors[1].line, 5);
    EXPECT_EQ(p.errors[2].line, 6);
    EXPECT_NE(p.errors[2].message.find("missing value"), std::string::npos);
    EXPECT_EQ(p.errors[3].line, 7);
    EXPECT_EQ(p.errors[3].column, 12);
    ASSERT_EQ(p.steps.size(), 2u);
    EXPECT_EQ(p.steps[1].line, 4);
}

// ---- helpers for the runner's reports

TEST(ScenarioSupport, PromptForms) {
    // A leading number in parentheses gives standard when a blank follows it, and noblank when
    // text or nothing follows at once. The form is code when text after the blank ends in a blank
    // and a parenthesised number. Without a well-formed leading number, the prompt is textonly and
    // the number is -1.
    struct Row {
        const char* prompt;
        const char* form;
        long long number;
    } rows[] = {
        {"(100) Your settings have been saved.", "standard", 100},
        {"(7)The drive is not ready.", "noblank", 7},
        {"(7)", "noblank", 7},
        {"(12) The transfer failed. (404)", "code", 12},
        {"(12) Ends with (x)", "standard", 12},
        {"(12) Ends with(404)", "standard", 12},
        {"(12) (404)", "standard", 12},
        {"Vantry is already running.", "textonly", -1},
        {"(a) text", "textonly", -1},
        {"() text", "textonly", -1},
        {"(12 text", "textonly", -1},
        {"", "textonly", -1},
    };
    for (const Row& r : rows) {
        const PromptForm f = classifyPrompt(r.prompt);
        EXPECT_EQ(f.form, r.form) << r.prompt;
        EXPECT_EQ(f.number, r.number) << r.prompt;
    }
}

TEST(ScenarioSupport, FileBytesAreShownAsAScenarioWouldExpectThem) {
    // Content made only of lines ended by CR LF is shown as lines, each quoted as a scenario word.
    // Anything else, such as a missing final line end, a lone LF or a lone CR, is shown as one
    // escaped text value.
    EXPECT_EQ(describeFileBytes("-1\r\n"), "lines -1");
    EXPECT_EQ(describeFileBytes("a b\r\n\r\n"), "lines \"a b\" \"\"");
    EXPECT_EQ(describeFileBytes("-1"), "text -1");
    EXPECT_EQ(describeFileBytes("a\nb\r\n"), "text \"a\\nb\\r\\n\"");
    EXPECT_EQ(describeFileBytes("a\r\rb\r\n"), "text \"a\\r\\rb\\r\\n\"");
    // An empty file has no lines to list, so it gets its own wording.
    EXPECT_EQ(describeFileBytes(""), "lines (none: an empty file)");
}

TEST(ScenarioSupport, Sizes) {
    // parseSize accepts only a lower-case x between two positive numbers, with nothing after them.
    long long w = 0, h = 0;
    EXPECT_TRUE(parseSize("1024x768", w, h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_FALSE(parseSize("1024X768", w, h));
    EXPECT_FALSE(parseSize("1024x", w, h));
    EXPECT_FALSE(parseSize("0x1", w, h));
    EXPECT_FALSE(parseSize("1x1x", w, h));
}

// ---- callable procedures

TEST(ScenarioProcedures, RegisteredProceduresRunAndUnknownOnesDoNot) {
    // Procedures are stored per app under a form name and a procedure name. callProcedure runs the
    // callback with that app and reports whether one was found.
    vb::App app{vb::Services{}};
    int calls = 0;
    vb::registerProcedure(app, "ScenarioTestForm", "Count", [&](vb::App& a) {
        EXPECT_EQ(&a, &app);
        ++calls;
    });
    EXPECT_TRUE(vb::isProcedureRegistered(app, "ScenarioTestForm", "Count"));
    EXPECT_TRUE(vb::callProcedure(app, "ScenarioTestForm", "Count"));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(vb::callProcedure(app, "ScenarioTestForm", "count"));  // names are exact
    EXPECT_FALSE(vb::callProcedure(app, "Other", "Count"));
    EXPECT_EQ(calls, 1);
    // Registering again replaces the entry.
    vb::registerProcedure(app, "ScenarioTestForm", "Count", [&](vb::App&) { calls += 10; });
    EXPECT_TRUE(vb::callProcedure(app, "ScenarioTestForm", "Count"));
    EXPECT_EQ(calls, 11);
    // registeredProcedures lists each entry as Form.Name.
    const auto all = vb::registeredProcedures(app);
    EXPECT_NE(std::find(all.begin(), all.end(), "ScenarioTestForm.Count"), all.end());
}

// Two programs in one process: each sees only what was registered with it.
TEST(ScenarioProcedures, EachProgramInstanceHasItsOwnTable) {
    vb::App first{vb::Services{}};
    int calls = 0;
    {
        // second lives only inside this block. first must not see its entry afterwards, and the
        // callback never ran.
        vb::App second{vb::Services{}};
        vb::registerProcedure(second, "ScenarioTestForm", "Only", [&](vb::App&) { ++calls; });
        EXPECT_TRUE(vb::isProcedureRegistered(second, "ScenarioTestForm", "Only"));
    }
    EXPECT_FALSE(vb::isProcedureRegistered(first, "ScenarioTestForm", "Only"));
    EXPECT_FALSE(vb::callProcedure(first, "ScenarioTestForm", "Only"));
    EXPECT_TRUE(vb::registeredProcedures(first).empty());
    EXPECT_EQ(calls, 0);
}

// ---- the user's reach

class ReachForm : public vb::Form {
public:
    explicit ReachForm(vb::App& a) : Form(a, "Reach") {}
    // inner sits in outer and button sits in inner. item is given no container and carries index
    // 3.
    vb::Panel outer{this, "outer"};
    vb::Panel inner{this, "inner", &outer};
    vb::CommandButton button{this, "button", &inner};
    vb::Label item{this, "item", nullptr, 3};
};

TEST(ScenarioReach, TheFormAndEveryContainerMustBeShownAndEnabled) {
    vb::App app{vb::Services{}};
    ReachForm f(app);
    // A form that was never shown makes every control unreachable, whatever the control's own
    // state.
    EXPECT_EQ(outOfReach(f.button), "form Reach hidden");
    f.Show();
    EXPECT_EQ(outOfReach(f.button), "");
    // A minimised form blocks reach; a maximised one does not.
    f.setWindowState(vb::WindowState::Minimized);
    EXPECT_EQ(outOfReach(f.button), "form Reach minimised");
    f.setWindowState(vb::WindowState::Maximized);
    EXPECT_EQ(outOfReach(f.button), "");
    // A hidden or disabled container is named with a note that it holds the control. The container
    // itself can still be reached.
    f.outer.setVisible(false);
    EXPECT_EQ(outOfReach(f.button), "Reach.outer hidden (it holds the control)");
    f.outer.setVisible(true);
    f.inner.setEnabled(false);
    EXPECT_EQ(outOfReach(f.button), "Reach.inner disabled (it holds the control)");
    EXPECT_EQ(outOfReach(f.outer), "");
    f.inner.setEnabled(true);
    f.button.setEnabled(false);
    EXPECT_EQ(outOfReach(f.button), "Reach.button disabled");
    // With the button both disabled and hidden, hidden is the reason reported. An indexed control
    // shows its index in parentheses.
    f.button.setVisible(false);
    EXPECT_EQ(outOfReach(f.button), "Reach.button hidden");
    f.item.setVisible(false);
    EXPECT_EQ(outOfReach(f.item), "Reach.item(3) hidden");
}

TEST(ScenarioReach, RowTextLeavesOutEmptySubItemsAtTheEnd) {
    // rowText joins the item text and its sub-items with |, dropping empty sub-items only at the
    // end: "", "10", "", "" gives a.jpg||10.
    vb::ListView::Row r;
    r.text = "a.jpg";
    EXPECT_EQ(rowText(r), "a.jpg");
    r.sub = {"", "10", "", ""};
    EXPECT_EQ(rowText(r), "a.jpg||10");
    r.sub = {"", ""};
    EXPECT_EQ(rowText(r), "a.jpg");
    // An empty item text still leaves the separator before x.
    r.text = "";
    r.sub = {"x"};
    EXPECT_EQ(rowText(r), "|x");
}

}  // namespace
