#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;

namespace tarnwick::ui {

// "Password": the join password stored for one server. Shows the server's address and name
// (as plain text) and the stored password, masked. OK gives the field's text; the caller
// stores it, an empty text clearing it. When no password keyring runs (kept is false), it says
// at once that the password lasts only until Tarnwick closes.
class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kNotKeptText =
        "No password keyring (Secret Service) is running, so this password lasts only until "
        "Tarnwick closes.";

    CPasswordDlg(std::string_view host, std::uint16_t port, std::string_view name,
                 std::string_view storedPassword, bool kept = true, QWidget* parent = nullptr);

    std::string Password() const;
    QLineEdit* PasswordField() const { return password_; }
    // The note that the password is not kept, or null when it is.
    QLabel* NotKeptNote() const { return notKept_; }

private:
    std::string stored_;
    QLineEdit* password_;
    QLabel* notKept_ = nullptr;
};

} // namespace tarnwick::ui
