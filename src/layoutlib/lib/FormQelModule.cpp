// The two exports of libFormQelModule.so. Each hands out its process-wide main object with a
// reference for the caller; nothing is thrown across the boundary.
#include "layoutlib/include/FormQelModuleCOM.h"
#include "layoutlib/print/LibObjects.h"
#include "layoutlib/print/LibUi.h"

using namespace FormQel;

extern "C" {

__attribute__((visibility("default"))) HResult FormQelMainInterface(IFeedBack* Host, IMain_ver1_0** Main)
{
    if (!Main)
        return E_Pointer;
    *Main = nullptr;
    try {
        formqel::InstallWindowedLibSeams();
        formqel::TMainObject* main = formqel::MainObject(false);
        main->SetFeedBack(Host);  // on every call, a null host clearing it
        main->AddRef();
        *Main = main;
        return S_Ok;
    } catch (...) {
        // no exception crosses the library's interface: the result tells the host it failed
        return E_Unexpected;
    }
}

__attribute__((visibility("default"))) HResult FormQelMainInterface_ver1_1(IMainEvents_v1_1* Host, IMain_ver1_1** Main)
{
    if (!Main)
        return E_Pointer;
    *Main = nullptr;
    try {
        formqel::InstallWindowedLibSeams();
        bool created = false;
        formqel::TMainObject* main = formqel::MainObject(true, &created);
        if (created)
            main->SetEvents(Host);  // later calls leave the host as it is
        main->AddRef();
        *Main = main->Interface11();
        return S_Ok;
    } catch (...) {
        // no exception crosses the library's interface: the result tells the host it failed
        return E_Unexpected;
    }
}
}
