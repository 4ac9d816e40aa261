#pragma once
struct CTextStore {};
