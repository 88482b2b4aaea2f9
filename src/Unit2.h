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

    void CommentsClick();
    void OKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TAboutBox* ui;
};
