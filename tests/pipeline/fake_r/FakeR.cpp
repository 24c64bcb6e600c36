// A stand-in for "R --vanilla" in tests that need repeatable draws: reads the
// MASS script qova writes (one or several draws) from standard input and prints
// the requested multivariate normal draws as R prints a matrix, from a generator
// seeded by each draw's text (the same draw always gives the same rows).
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<double> numbers_after(const std::string& line, const std::string& head)
{
    std::vector<double> numbers;
    std::string text = line.substr(head.size());
    for (char& c : text)
        if (c == ',' || c == '(' || c == ')' || c == 'c' || c == 'x')
            c = ' ';
    std::istringstream in(text);
    for (double value; in >> value;)
        numbers.push_back(value);
    return numbers;
}

// Prints `count` rows around the centre as R prints a matrix; the generator is seeded
// by the text of the draw's own three-line script, so a draw gives the same rows
// whether it comes alone or in a script of several draws.
void print_draw(const std::string& covariance_line, const std::string& draw_line)
{
    const auto covariance = numbers_after(covariance_line, "xx<-matrix(");
    const auto request = numbers_after(draw_line, "mvrnorm(");
    const int count = static_cast<int>(request[0]);
    const std::string own_script = "library(MASS)\n" + covariance_line + "\n" + draw_line + "\n";
    std::mt19937 generator(static_cast<unsigned>(std::hash<std::string>{}(own_script)));
    std::normal_distribution<double> normal(0.0, 1.0);
    char label[32];
    const int width = std::snprintf(label, sizeof label, "[%d,]", count);
    std::printf("%*s %10s %10s %10s\n", width, "", "[,1]", "[,2]", "[,3]");
    for (int row = 1; row <= count; ++row) {
        std::snprintf(label, sizeof label, "[%d,]", row);
        std::printf("%*s", width, label);
        for (int axis = 0; axis < 3; ++axis) {
            const double spread = std::sqrt(std::max(0.0, covariance[static_cast<std::size_t>(4 * axis)]));
            std::printf(" %10.6f", request[static_cast<std::size_t>(1 + axis)] + spread * normal(generator));
        }
        std::printf("\n");
    }
}

bool starts_with(const std::string& line, const std::string& head)
{
    return line.compare(0, head.size(), head) == 0;
}

}  // namespace

// Echoes every script line after the prompt "> ", as R does, and prints the draw of
// every mvrnorm line with the covariance line before it.
int main()
{
    std::string covariance_line;
    int draws = 0;
    for (std::string line; std::getline(std::cin, line);) {
        std::printf("> %s\n", line.c_str());
        if (starts_with(line, "xx<-matrix(") && numbers_after(line, "xx<-matrix(").size() >= 9)
            covariance_line = line;
        else if (starts_with(line, "mvrnorm(") && !covariance_line.empty() &&
                 numbers_after(line, "mvrnorm(").size() >= 4) {
            print_draw(covariance_line, line);
            ++draws;
        }
    }
    std::printf("> \n");
    if (draws == 0) {
        std::cerr << "Error: the script is not a MASS draw\n";
        return 1;
    }
    return 0;
}
