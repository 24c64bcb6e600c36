// A stand-in for "R --vanilla" in tests that need repeatable draws: reads the
// three-line MASS script qova writes from standard input and prints the
// requested multivariate normal draws as R prints a matrix, from a generator
// seeded by the script's text (the same script always gives the same rows).
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<double> numbers_after(const std::string& script, const std::string& head)
{
    std::vector<double> numbers;
    const auto at = script.find(head);
    if (at == std::string::npos)
        return numbers;
    std::string text = script.substr(at + head.size());
    text = text.substr(0, text.find('\n'));
    for (char& c : text)
        if (c == ',' || c == '(' || c == ')' || c == 'c' || c == 'x')
            c = ' ';
    std::istringstream in(text);
    for (double value; in >> value;)
        numbers.push_back(value);
    return numbers;
}

}  // namespace

int main()
{
    std::ostringstream read;
    read << std::cin.rdbuf();
    const std::string script = read.str();
    const auto covariance = numbers_after(script, "xx<-matrix(");
    const auto request = numbers_after(script, "mvrnorm(");
    if (covariance.size() < 9 || request.size() < 4) {
        std::cerr << "Error: the script is not a MASS draw\n";
        return 1;
    }
    const int count = static_cast<int>(request[0]);
    std::mt19937 generator(static_cast<unsigned>(std::hash<std::string>{}(script)));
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
    return 0;
}
