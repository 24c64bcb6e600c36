// Test helper: puts a numeric locale with a comma as its decimal mark in force for its
// lifetime, as a client of the library may do, and the previous one back afterwards. The
// locale is compiled into a temporary folder with the C library's localedef (from the
// `locales` package), so that the test does not depend on the locales a machine has
// generated; `reason` says why it could not be put in force.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CommaLocale {
public:
    CommaLocale() {
        char const* const current = std::setlocale(LC_NUMERIC, nullptr);
        previous_ = current != nullptr ? current : "C";
        std::filesystem::path const folder = Folder();
        if (folder.empty()) return;
        setenv("LOCPATH", folder.c_str(), 1);
        if (std::setlocale(LC_NUMERIC, "comma") == nullptr) {
            reason_ = "the comma-decimal locale compiled into " + folder.string() + " cannot be put in force";
            return;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        if (std::string(text) != "1,5") {
            reason_ = "the compiled locale does not write a decimal comma";
            std::setlocale(LC_NUMERIC, previous_.c_str());
            return;
        }
        active_ = true;
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    CommaLocale(CommaLocale const&) = delete;
    CommaLocale& operator=(CommaLocale const&) = delete;

    bool active() const { return active_; }
    std::string const& reason() const { return reason_; }

private:
    // Removes the folder when the process ends.
    struct Made {
        std::filesystem::path folder;
        ~Made() {
            std::error_code ignored;
            if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
        }
    };

    // The folder holding the compiled locale "comma", made once per process.
    std::filesystem::path Folder() {
        static Made made_folder;
        std::filesystem::path& made = made_folder.folder;
        static std::string why;
        static bool tried = false;
        if (!tried) {
            tried = true;
            std::filesystem::path const folder =
                std::filesystem::temp_directory_path() / ("tupex_comma_locale_" + std::to_string(getpid()));
            std::filesystem::create_directories(folder);
            made = folder;
            std::ofstream(folder / "comma.src") << "comment_char %\nescape_char /\nLC_NUMERIC\ndecimal_point \",\"\n"
                                                   "thousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
            // localedef warns about the categories the source leaves out and says so in its
            // status; the compiled locale is checked by its use instead.
            std::string const command = "localedef -c -i '" + (folder / "comma.src").string() +
                                        "' -f ANSI_X3.4-1968 '" + (folder / "comma").string() + "' > '" +
                                        (folder / "localedef.log").string() + "' 2>&1";
            [[maybe_unused]] int const status = std::system(command.c_str());
            if (!std::filesystem::exists(folder / "comma" / "LC_NUMERIC"))
                why = "localedef (package locales) could not compile a comma-decimal locale";
        }
        reason_ = why;
        return why.empty() ? made : std::filesystem::path();
    }

    std::string previous_;
    std::string reason_;
    bool active_ = false;
};
