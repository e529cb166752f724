// SPDX-License-Identifier: MIT
// A panel that docks its children to its edges, in the order top, bottom, left, right, fill.
#pragma once

#include <QFrame>

#include <vector>

namespace mirelvo {

// Where a docked child sits in its panel.
enum class Encaixe {
    Topo,     // full width along the top edge; keeps its height
    Base,     // full width along the bottom edge; keeps its height
    Esquerda, // full height of what top and bottom leave, at the left; keeps its width
    Direita,  // the same at the right
    Preenche  // whatever the others leave
};

// Lays out its docked children inside its contents rectangle (frame and margins taken off)
// whenever it is resized or a child is shown or hidden. Hidden children take no room. Children
// of one kind are placed in the order they were docked, from the edge inwards; a child docked to
// an edge keeps the height or width it had when docked. Children that are not docked keep their
// own geometry.
class Painel : public QFrame {
public:
    explicit Painel(const char* name, QWidget* parent);

    // Docks a child of this panel.
    void Encaixa(QWidget* child, Encaixe encaixe);

    // Places the docked children now.
    void Arranja();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Encaixado {
        QWidget* child;
        Encaixe encaixe;
        int extent; // the height of a top or bottom child, the width of a left or right one
    };
    std::vector<Encaixado> docked_;
};

} // namespace mirelvo
