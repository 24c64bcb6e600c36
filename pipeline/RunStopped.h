// A failure that ends the qova run where it happens: a file the run cannot write,
// or an outside program that fails where the run has no fall-back for it. It
// carries the one line that names the cause; the driver prints that line and ends
// the run with status 1, so that no later step goes on with incomplete files and
// no later message blames the alignment or the templates for it.
#pragma once

#include <stdexcept>
#include <string>

namespace qova {

class RunStopped : public std::runtime_error {
public:
    explicit RunStopped(const std::string& cause) : std::runtime_error(cause) {}
};

}  // namespace qova
