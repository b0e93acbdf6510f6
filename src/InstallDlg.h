// The main background window: full-screen backdrop and owner of every page, and the start-up and run steps.
#pragma once

#include "platform/afx/CDialog.h"
#include "platform/afx/CStatic.h"

class CDC;

class CInstallDlg : public CDialog {
public:
    explicit CInstallDlg(CWnd* parent = nullptr);

    // Finds the program file, creates the workspace, loads the package index and
    // opens the package stream; FALSE after a failure that it has reported.
    BOOL StartUp();

    // The timer ids and periods started by OnInitDialog.
    static constexpr UINT_PTR kRunTimer = 1;
    static constexpr UINT_PTR kStartUpTimer = 2;
    static constexpr UINT kRunPeriod = 200;
    static constexpr UINT kStartUpPeriod = 2;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    HCURSOR OnQueryDragIcon() override;
    void OnTimer(UINT_PTR id) override;

private:
    void RunStep();
    void PaintBanner(CDC* dc);

    CStatic m_picture;
    HICON m_hIcon = nullptr;
};
