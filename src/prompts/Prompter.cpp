/*
 * Holds the installed prompter in one function-local static pointer; current() writes to stderr
 * and aborts while none is set.
 */
#include "prompts/Prompter.h"

#include <cstdlib>
#include <cstdio>

namespace {
Prompter *&slot()
{
    static Prompter *prompter = nullptr;
    return prompter;
}
} // namespace

Prompter &Prompter::current()
{
    if (!slot()) {
        std::fputs("Tolm Export: no prompter installed\n", stderr);
        std::abort();
    }
    return *slot();
}

void Prompter::setCurrent(Prompter *prompter)
{
    slot() = prompter;
}
