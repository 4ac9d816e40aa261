#pragma once
struct CString {};
