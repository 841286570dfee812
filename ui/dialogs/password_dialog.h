#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <string_view>

class QLineEdit;

namespace tarnwick::ui {

// "Password": the join password stored for one server. Shows the server's address and name
// (as plain text) and the stored password, masked. OK gives the field's text; the caller
// stores it, an empty text clearing it.
class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    CPasswordDlg(std::string_view host, std::uint16_t port, std::string_view name,
                 std::string_view storedPassword, QWidget* parent = nullptr);

    std::string Password() const;
    QLineEdit* PasswordField() const { return password_; }

private:
    std::string stored_;
    QLineEdit* password_;
};

} // namespace tarnwick::ui
