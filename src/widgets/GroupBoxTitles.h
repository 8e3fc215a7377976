#pragma once

class QWidget;

// Puts the title of every titled group box in root (root itself included) on the top line of
// its frame, inside the frame, where the windows' layouts place it: the toolkit's own style
// draws the frame below the title, which leaves the title floating above its box. The frame's
// line runs through the middle of the title; the controls inside keep their places. Untitled
// boxes (those whose caption is a check box laid on the frame) are left as they are.
void PlaceGroupBoxTitlesOnFrames(QWidget* root);
