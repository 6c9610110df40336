// Quorvel lists the files that the archiver has recorded in its index set, like DIR.
#include <string>
#include <vector>

#include "console/console.h"
#include "dos/dos.h"
#include "program/quorvel/answers.h"
#include "program/quorvel/exit_status.h"
#include "program/quorvel/program.h"

namespace quorvel = program::quorvel;

int main(int argc, char** argv) {
    dos::secure_standard_streams();
    console::setup(quorvel::report_output_failure);
    std::vector<std::string> arguments = dos::arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    if (!quorvel::show_startup(dos::startup())) {
        return quorvel::end_of_run(quorvel::kExitInvalidSwitch);
    }
    // On a terminal a refused drive's line goes out at once: where it cannot, nothing of the
    // index set is touched.
    if (console::output_failed()) return quorvel::end_of_run(quorvel::kExitFailure);
    return quorvel::end_of_run(
        quorvel::run_quorvel(static_cast<int>(arguments.size()), pointers.data()));
}
