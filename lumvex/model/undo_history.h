// Taking back and repeating the recorded steps of the design's undo history.
#pragma once

namespace lumvex {

// Takes back the last step of undoSteps: its appended elements go to undoneElements (the last one
// first), and for a step that changed existing elements the copies it holds are put back in place
// of the elements with their numbers, the replaced versions kept in the step's laterElements. The
// step then moves to redoSteps. Nothing happens when the design or undoSteps is empty.
// Returns whether the design still has elements afterwards (false also when nothing was taken back).
bool undoLastStep();

// Whether the last step of redoSteps can be repeated: there is one, and undoneElements holds the
// elements it appended (none for a step that only changed elements in place).
bool canRedo();

// Repeats the last step of redoSteps, the mirror of undoLastStep: its elements come back from
// undoneElements and its laterElements are put back in place. Nothing happens when canRedo() is
// false. Returns whether undoneElements still has elements afterwards.
bool redoLastStep();

}  // namespace lumvex
