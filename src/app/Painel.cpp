// SPDX-License-Identifier: MIT
// A panel that docks its children to its edges.
#include "app/Painel.h"

#include <QEvent>

#include <array>

namespace mirelvo {

Painel::Painel(const char* name, QWidget* parent) : QFrame(parent) {
    setObjectName(QString::fromLatin1(name));
    setFocusPolicy(Qt::NoFocus);
}

void Painel::Encaixa(QWidget* child, Encaixe encaixe) {
    // A top or bottom child records its current height, any other its width; a fill child's extent
    // goes unused.
    const bool across = encaixe == Encaixe::Topo || encaixe == Encaixe::Base;
    docked_.push_back({child, encaixe, across ? child->height() : child->width()});
    // The filter lets eventFilter re-arrange when this child is shown or hidden.
    child->installEventFilter(this);
    Arranja();
}

void Painel::Arranja() {
    // The area shrinks as each edge child is placed, and each next child gets what remains.
    QRect area = contentsRect();
    constexpr std::array ordem{Encaixe::Topo, Encaixe::Base, Encaixe::Esquerda, Encaixe::Direita,
                               Encaixe::Preenche};
    // The outer loop runs over the kinds, so every top child is placed before any bottom one,
    // whatever the docking order.
    for (const Encaixe kind : ordem) {
        for (const auto& [child, encaixe, extent] : docked_) {
            if (encaixe != kind || child->isHidden()) {
                continue;
            }
            switch (kind) {
            case Encaixe::Topo:
                child->setGeometry(area.left(), area.top(), area.width(), extent);
                area.setTop(area.top() + extent);
                break;
            case Encaixe::Base:
                // QRect's bottom is inclusive: with top 0, bottom 99 and extent 20, the child
                // starts at y 80 and the area's bottom becomes 79.
                child->setGeometry(area.left(), area.bottom() + 1 - extent, area.width(), extent);
                area.setBottom(area.bottom() - extent);
                break;
            case Encaixe::Esquerda:
                child->setGeometry(area.left(), area.top(), extent, area.height());
                area.setLeft(area.left() + extent);
                break;
            case Encaixe::Direita:
                child->setGeometry(area.right() + 1 - extent, area.top(), extent, area.height());
                area.setRight(area.right() - extent);
                break;
            case Encaixe::Preenche:
                // The area is not shrunk here, so several fill children would all get the same
                // rectangle.
                child->setGeometry(area);
                break;
            }
        }
    }
}

void Painel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Arranja();
}

bool Painel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        Arranja();
    }
    // The base result is returned, so the event still reaches the child.
    return QFrame::eventFilter(watched, event);
}

} // namespace mirelvo
