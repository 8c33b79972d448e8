// Support routines written in the script language itself and compiled into a program only when
// it uses them: the text of Booleans and reals for Write, Exp, Ln and Val. They call nothing but
// the built-in library, so every compiled file still loads in the player.
#pragma once

namespace kx::compiler {

const char* preludeSource();

}  // namespace kx::compiler
