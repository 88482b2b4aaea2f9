#pragma once

#include <QDialog>

namespace Ui {
class TAboutBox;
}

// About the program: name, version, the maker's notice and how to reach the maker.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CommentsClick(); // the mail link
    void OKButtonClick(); // «OK»

    Ui::TAboutBox* ui;
};
