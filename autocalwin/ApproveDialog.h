// Approves a certificate of the card's history as calib-cli approve does, for a signatory of the
// lab working under their own login: the key file and, for an encrypted key, its passphrase. The
// checks, the signature and the store's row are made off the GUI thread; what refused the
// approval is said in the dialog, which stays for another try.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class StoreWork;

class ApproveDialog : public QDialog
{
    Q_OBJECT

public:
    // For the certificate number.
    explicit ApproveDialog(const std::string &number, QWidget *parent = nullptr);

    QLineEdit *KeyEdit; // the signing key's PEM file
    QPushButton *BrowseButton;
    QLineEdit *PassphraseEdit; // shown as dots; empty for a key that is not encrypted
    QLabel *ProblemLabel;      // why it was refused, or that it is being signed
    QPushButton *ApproveButton;

    // "Certificate N approved by NAME on DATE and signed.", once accepted.
    QString approvalText() const { return m_approvalText; }

private:
    void browse();
    void approve();
    void setWriting(bool writing);

    std::string m_number;
    QString m_approvalText;
    StoreWork *m_work;
};
