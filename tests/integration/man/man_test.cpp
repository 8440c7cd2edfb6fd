// The manual pages: groff renders them without a warning, every option the
// programs' --help lists is described in its page, and the install puts
// them where man looks.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "support/run_tilmak.h"
#include "support/shell.h"

namespace tilmak::test {
namespace {

const std::string kMan = std::string(TILMAK_SOURCE_DIR) + "/docs/man/";

// The page as a reader sees it, in plain characters, every run of blanks
// and line ends one blank; a word broken after one of its hyphens is joined.
std::string Rendered(const std::string& page) {
    const Ran r = Shell("groff -man -Tascii -P-cbou " + kMan + page + " 2>/dev/null");
    EXPECT_EQ(r.status, 0) << page;
    std::string text;
    bool blank = false, lineEnd = false;
    for (const char c : r.out) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = true;
            lineEnd = lineEnd || c == '\n';
            continue;
        }
        const bool broken = lineEnd && text.size() > 1 && text.back() == '-' &&
                            std::isalnum(static_cast<unsigned char>(text[text.size() - 2]));
        if (blank && !text.empty() && !broken) text += ' ';
        text += c;
        blank = lineEnd = false;
    }
    return text;
}

// The option words of a help text: "-NUM=", "--xms=", "-E" ... (a dash
// inside a word, as in "4-byte", starts none).
std::set<std::string> OptionWords(const std::string& help) {
    std::set<std::string> words;
    for (size_t i = 0; i < help.size(); i++) {
        if (help[i] != '-' || (i > 0 && (std::isalnum(static_cast<unsigned char>(help[i - 1])) || help[i - 1] == '-')))
            continue;
        size_t j = i + 1;
        if (j < help.size() && help[j] == '-') j++;
        const size_t name = j;
        while (j < help.size() && (std::isalnum(static_cast<unsigned char>(help[j])) || help[j] == '-')) j++;
        if (j == name) continue;
        if (j < help.size() && help[j] == '=') j++;
        words.insert(help.substr(i, j - i));
        i = j - 1;
    }
    return words;
}

// Whether word stands in text as a word of its own.
bool HasWord(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const bool after = word.back() == '=' || end == text.size() ||
                           !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
        if (before && after) return true;
    }
    return false;
}

struct Page {
    const char* file;
    std::string program;   // the executable, for its --help
};

std::vector<Page> Pages() {
    std::vector<Page> pages = {{"tilmak.1", TILMAK_EXE}};
#ifdef TILMAK_UNPACK_EXE
    pages.push_back({"tilmak-unpack.1", TILMAK_UNPACK_EXE});
#endif
#ifdef TILMAK_TEMPLATE_EXE
    pages.push_back({"tilmak-template.1", TILMAK_TEMPLATE_EXE});
#endif
    return pages;
}

TEST(ManPages, RenderWithoutWarnings) {
    ASSERT_EQ(Shell("command -v groff >/dev/null").status, 0) << "groff is missing (scripts/install-deps.sh)";
    for (const Page& p : Pages()) {
        // -ww: every warning; -z: no output, so what comes is the warnings.
        const Ran r = Shell("groff -man -Tutf8 -ww -z " + kMan + p.file + " 2>&1");
        EXPECT_EQ(r.status, 0) << p.file;
        EXPECT_EQ(r.out, "") << p.file;
    }
}

TEST(ManPages, DescribeEveryOptionOfTheHelp) {
    for (const Page& p : Pages()) {
        SCOPED_TRACE(p.file);
        TempDir dir;
        const Ran help = Shell("cd " + dir.path() + " && " + p.program + " --help </dev/null");
        ASSERT_EQ(help.status, 0);
        const std::set<std::string> words = OptionWords(help.out);
        EXPECT_GE(words.size(), 8u) << help.out;
        const std::string page = Rendered(p.file);
        for (const std::string& w : words) EXPECT_TRUE(HasWord(page, w)) << w << " is not in the page";
    }
}

TEST(ManPages, InstalledWhereManLooks) {
    TempDir prefix;
    const Ran r = Shell(std::string(TILMAK_CMAKE) + " --install " + TILMAK_BUILD_DIR + " --component man --prefix " +
                        prefix.path() + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const Page& p : Pages()) {
        const std::string installed = "share/man/man1/" + std::string(p.file);
        ASSERT_TRUE(prefix.Exists(installed)) << installed << "\n" << r.out;
        EXPECT_EQ(prefix.ReadText(installed), Shell("cat " + kMan + p.file).out) << installed;
        // man finds it there by name.
        EXPECT_EQ(Shell("MANPATH=" + prefix.path() + "/share/man man -w " +
                        std::string(p.file).substr(0, std::string(p.file).size() - 2) + " 2>&1").out,
                  prefix.path() + "/" + installed + "\n");
    }
}

}  // namespace
}  // namespace tilmak::test
