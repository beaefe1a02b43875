#pragma once

class QWidget;

namespace WindowPlacement {

// Moves a shown window of the agent where it covers no other shown window of the agent (the
// desktop clock, which stays below everything, aside): at the centre of its screen when that
// is free, or kept where it is when it already shows there (`stay`), else beside the others.
void keepClear(QWidget& window, bool stay);

} // namespace WindowPlacement
