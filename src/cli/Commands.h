#pragma once

// The handlers of the commands, one file each; their rows are in Commands.cpp.

namespace cli {

class Context;
struct Invocation;

int help(Context& context, const Invocation& invocation);
int info(Context& context, const Invocation& invocation);
int tables(Context& context, const Invocation& invocation);
int exportTable(Context& context, const Invocation& invocation);
int create(Context& context, const Invocation& invocation);
int search(Context& context, const Invocation& invocation);
int lookup(Context& context, const Invocation& invocation);
int append(Context& context, const Invocation& invocation);
int merge(Context& context, const Invocation& invocation);
int check(Context& context, const Invocation& invocation);

} // namespace cli
