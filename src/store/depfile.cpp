/*
 * Turns the run's lists of output and input names into make rules and writes them out, or deletes
 * an earlier result. Writing and removing both ask DepfilePath first and do nothing when it is
 * empty. The text is built in memory from both lists, so they must be complete before WriteDepfile
 * is called.
 */
#include "store/depfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/runfiles.h"
#include "core/settings.h"
#include "core/stop.h"
#include "store/commit.h"

namespace tilmak {

std::string DepfilePath() {
    if (depFile.empty()) return std::string();
    return depFile[0] == '/' ? depFile : OutPath(depFile);
}

std::string DepEscape(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); i++) {
        char c = name[i];
        if (c == ' ' || c == '\t') {
            // The backslashes themselves are already copied, so this adds one more for each: a
            // single backslash before a blank comes out as three.
            for (size_t j = i; j > 0 && name[j - 1] == '\\'; j--) out += '\\';
            out += '\\';
            out += c;
        } else if (c == '#') {
            out += "\\#";
        } else if (c == '$') {
            out += "$$";
        } else {
            out += c;
        }
    }
    return out;
}

std::string DepfileText(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites) {
    std::string text;
    for (size_t i = 0; i < targets.size(); i++) text += (i ? " \\\n " : "") + DepEscape(targets[i]);
    text += ":";
    // Escaped once and used twice, so each prerequisite and its empty rule are spelled alike.
    std::vector<std::string> inputs;
    for (const std::string& p : prerequisites) inputs.push_back(DepEscape(AbsolutePath(p)));
    for (const std::string& p : inputs) text += " \\\n " + p;
    text += "\n";
    for (const std::string& p : inputs) text += "\n" + p + ":\n";
    return text;
}

void WriteDepfile() {
    const std::string file = DepfilePath();
    if (file.empty()) return;
    // DepEscape lets line breaks through, and one would split a rule.
    for (const std::vector<std::string>* names : {&OutputFiles(), &InputFiles()})
        for (const std::string& n : *names)
            if (n.find_first_of("\r\n") != std::string::npos)
                errout("The file name '" + n + "' holds a line break, which no dependency file can hold!");
    // Whole or not at all: make must never read half a list.
    if (int err = WriteWhole(file, DepfileText(OutputFiles(), InputFiles())))
        errout("Couldn't write the dependency file '" + file + "': " + std::strerror(err) + "!");
}

void RemoveDepfile() {
    const std::string file = DepfilePath();
    // A device or a FIFO (-MF /dev/null) was written in place: it stays.
    struct stat st;
    // lstat examines a link itself, and unlink removes the link, not its target.
    if (!file.empty() && ::lstat(file.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        (void)::unlink(file.c_str());
}

}  // namespace tilmak
