#pragma once
// The windows' side of a run. What the runner needs of the main window is taken here, on
// the windows' thread, and handed to the runner on the supply's side as values: the run
// settings at each change, and at a start the settings and the editor's steps with it.
namespace kadenzo {

struct Context;
class Runner;

// The run settings the main window shows now go to the runner (after every job handed
// over before).
void handOverRunSettings(Context& c, Runner& runner);

// A start pressed (`start`: Runner::start, startManualRun or startAutoRun): the runner
// takes the settings and a copy of the editor's steps, then starts, in one job. With one
// thread the runner plays the editor's table itself (locked while the run plays).
void startFromWindows(Context& c, Runner& runner, void (Runner::*start)());

} // namespace kadenzo
