#!/usr/bin/env python3
# Writes the expected declaration files of declaration_file_test.cpp, field by
# field from the record layouts (position order, width, encoding), with the
# values the test stores typed here again by hand. Amounts are typed in
# centavos and percentages in hundredths, as the file carries them.
# Run it only when the layout or the test data change; the files it writes are
# committed and compared byte for byte.
import hashlib
import pathlib

def T(s, w):  # text: left-aligned, blanks, cut
    return (s or "")[:w].ljust(w)

def Z(s, w):  # zero-padded on the left, cut
    return (s or "")[:w].rjust(w, "0")

def D(s):  # dd/mm/yyyy or blanks
    return s if s else " " * 10

def trailer(lines):
    m = hashlib.md5()
    for l in lines:
        b = l.encode("cp1252")
        m.update(b[4:] + b[:4] + b"\r\n")
    return "0999" + m.hexdigest()

def write(name, lines):
    lines = lines + [trailer(lines)]
    data = "".join(l + "\r\n" for l in lines).encode("cp1252")
    pathlib.Path(__file__).with_name(name).write_bytes(data)

EMPTY_MD5 = "d41d8cd98f00b204e9800998ecf8427e"

# --- 03/2006: before the places carry a state ---------------------------------
A = "11222333000181"
OBS = "OBSERVAÇÃO " + "X" * 199  # 210 characters stored; 200 written
a = []
a.append("0000" + Z(A, 14) + "01.60" + D("01/03/2006") + T("N", 1) + T("2006A", 5) + EMPTY_MD5)
a.append("0001" + Z(A, 14) + "1" + T("12345679", 8) + T("EMPRESA ÁGUA ROXA LTDA", 100) + T("ÁGUA ROXA", 50)
         + T("RUA", 20) + T("DAS FLORES", 100) + Z("10", 8) + T("SALA 2", 20) + T("CENTRO", 50)
         + T("ÁGUA ROXA", 50) + T("ZR", 2) + T("01001000", 8) + T("1133334444", 20) + T("", 20)
         + T("CONTATO@EMPRESA.COM.BR", 100))
a.append("0002" + Z(A, 14) + D("01/03/2006") + T("M", 1) + Z("500", 5) + Z("11144477735", 11)
         + T("123456789", 14) + T("JOSÉ DA SILVA", 100) + T("CONTADOR", 20) + T("1133335555", 20)
         + T("JOSE@EXEMPLO.COM", 100) + Z("", 11) + T("", 14))
# D/0: two documents of services taken, one with retention, one without
a.append("0003" + Z(A, 14) + D("01/03/2006") + "D" + T("0", 5) + "N" + "N" + "N")
a.append("0008" + Z(A, 14) + D("01/03/2006") + "D" + T("0", 5) + T("NFS", 5) + T("B", 5) + Z("55", 8)
         + D("07/03/2006") + Z("100000", 15) + Z("200", 5) + T("17141", 5) + Z("11444777000161", 14)
         + T("ÁGUA ROXA", 50) + T("RETIDO", 200) + T("N", 1) + Z("100000", 15))
a.append("0008" + Z(A, 14) + D("01/03/2006") + "D" + T("0", 5) + T("RECIB", 5) + T("", 5) + Z("", 8)
         + D("08/03/2006") + Z("30000", 15) + Z("0", 5) + T("", 5) + T("MESMO CNPJ/CPF", 14)
         + T("CAMPINAS", 50) + T("", 200) + T("", 1) + Z("0", 15))
# I/12021: tickets authorised and consumed
a.append("0003" + Z(A, 14) + D("01/03/2006") + "I" + T("12021", 5) + "S" + "N" + "N")
a.append("0007" + Z(A, 14) + D("01/03/2006") + "I" + T("12021", 5) + "H" + D("20/03/2006") + Z("1", 8)
         + Z("500", 8) + Z("500", 8) + Z("1500", 15) + Z("500", 5) + Z("", 8) + T("SHOW", 200) + "N" + "N")
a.append("0007" + Z(A, 14) + D("01/03/2006") + "I" + T("12021", 5) + "C" + D("21/03/2006") + Z("1", 8)
         + Z("300", 8) + Z("300", 8) + Z("1500", 15) + Z("500", 5) + Z("1234", 8) + T("", 200) + " " + " ")
# N/17141: invoices with their deductions and complements, then the regime
a.append("0003" + Z(A, 14) + D("01/03/2006") + "N" + T("17141", 5) + "S" + "N" + "N")
def nf(tp, serie, nr, sit, emis, vl, ded, pc, iss, tom, muni, obs, guimu):
    return ("0004" + Z(A, 14) + T(tp, 5) + T(serie, 5) + Z(nr, 8) + D("01/03/2006") + "N" + T("17141", 5)
            + T(sit, 1) + D(emis) + Z(vl, 15) + Z(ded, 15) + Z(pc, 5) + Z(iss, 15) + tom + T(muni, 50)
            + T(obs, 200) + T(guimu, 1))
def compl(serie, nr, tp, final, dc, kind, isen):
    return ("0006" + Z(A, 14) + T(serie, 5) + Z(nr, 8) + T(tp, 5) + Z(final, 8) + T(dc, 100) + T(kind, 5)
            + T(isen, 5))
# 0,125 is 12,5 centavos: the half goes away from zero
a.append(nf("CF", "U", "5", "T", "02/03/2006", "13", "0", "500", "0", Z("", 14), "ÁGUA ROXA", "", "N"))
a.append(compl("U", "5", "CF", "9", "", "CF", ""))
a.append(nf("NFS", "A", "1", "T", "10/03/2006", "123450", "20000", "500", "0", T("NÃO POSSUI", 14), "ÁGUA ROXA",
            OBS, "N"))
a.append("0005" + Z(A, 14) + T("NFS", 5) + T("A", 5) + Z("1", 8) + "E" + T("CONSTRUTORA ÔMEGA", 100)
         + D("05/03/2006") + Z("100", 8) + Z("50000", 15) + Z("11444777000161", 14) + T("ÁGUA ROXA", 50)
         + Z("15000", 15))
a.append("0005" + Z(A, 14) + T("NFS", 5) + T("A", 5) + Z("1", 8) + "M" + T("MATERIAIS BRASIL", 100)
         + D("06/03/2006") + Z("101", 8) + Z("8010", 15) + Z("11444777000161", 14) + T("CAMPINAS", 50)
         + Z("5000", 15))
a.append(compl("A", "1", "NFS", "", "PROC 123", "I", "HIS"))
a.append(nf("NFS", "A", "2", "T", "11/03/2006", "10000", "0", "250", "250", T("MESMO CNPJ/CPF", 14), "ÁGUA ROXA",
            "SEM OBS", ""))
a.append(nf("NFS", "A", "3", "E", "12/03/2006", "0", "0", "500", "0", Z("11444777000161", 14), "", "", ""))
a.append(compl("A", "3", "NFS", "4", "LIVRO 2", "E", ""))
a.append(nf("NFS", "E", "7", "T", "13/03/2006", "9999", "0", "500", "0", Z("11144477735", 14), "ÁGUA ROXA", "", "N"))
a.append(compl("E", "7", "NFS", "12", "", "NFS_E", ""))
a.append(nf("NFSS", "U", "20", "T", "14/03/2006", "5000", "0", "500", "0", Z("", 14), "ÁGUA ROXA", "", "N"))
a.append(compl("U", "20", "NFSS", "25", "", "NFSS", ""))
a.append("0009" + Z(A, 14) + D("01/03/2006") + "N" + T("17141", 5) + "S" + T("PROC-1", 20) + "S" + T("ECF-9", 20)
         + "N" + T("", 20) + T("", 8) + "N" + T("", 20) + Z("1250", 5))
for s in ("12021", "17141", "99999"):
    a.append("0010" + Z(A, 14) + T(s, 5))
write("11222333000181_12345679_032006.zim", a)

# --- 05/2006: places carry a state; a CPF declarant without CCM ---------------
B = "11144477735"
b = []
b.append("0000" + Z(B, 14) + "01.60" + D("01/05/2006") + T("S", 1) + T("2006A", 5) + EMPTY_MD5)
b.append("0001" + Z(B, 14) + "4" + T("0", 8) + T("ANA LÚCIA PEREIRA", 100) + T("", 50) + T("AV", 20)
         + T("PAULISTA", 100) + Z("1000", 8) + T("", 20) + T("BELA VISTA", 50) + T("SÃO PAULO", 50) + T("SP", 2)
         + T("01310100", 8) + T("", 20) + T("", 20) + T("", 100))
b.append("0002" + Z(B, 14) + D("01/05/2006") + T("N", 1) + Z("0", 5) + Z("11144477735", 11) + T("998877", 14)
         + T("ANA LÚCIA PEREIRA", 100) + T("TITULAR", 20) + T("", 20) + T("", 100) + Z("52998224725", 11)
         + T("MG1234", 14))
b.append("0003" + Z(B, 14) + D("01/05/2006") + "D" + T("0", 5) + "N" + "N" + "N")
b.append("0008" + Z(B, 14) + D("01/05/2006") + "D" + T("0", 5) + T("NFS", 5) + T("A", 5) + Z("9", 8)
         + D("04/05/2006") + Z("10000", 15) + Z("500", 5) + T("17141", 5) + Z("11222333000181", 14) + T("ZR", 2)
         + T("ÁGUA ROXA", 50) + T("", 200) + T("N", 1) + Z("10000", 15))
b.append("0003" + Z(B, 14) + D("01/05/2006") + "N" + T("17141", 5) + "N" + "N" + "N")
b.append("0004" + Z(B, 14) + T("NFS", 5) + T("A", 5) + Z("10", 8) + D("01/05/2006") + "N" + T("17141", 5) + "T"
         + D("03/05/2006") + Z("20000", 15) + Z("2000", 15) + Z("500", 5) + Z("0", 15) + Z("11444777000161", 14)
         + T("SP", 2) + T("SÃO PAULO", 50) + T("", 200) + "N")
b.append("0005" + Z(B, 14) + T("NFS", 5) + T("A", 5) + Z("10", 8) + "E" + T("SUBEMPREITEIRA", 100)
         + D("02/05/2006") + Z("7", 8) + Z("2000", 15) + Z("11222333000181", 14) + T("SP", 2) + T("SÃO PAULO", 50)
         + Z("2000", 15))
b.append("0010" + Z(B, 14) + T("17141", 5))
write("11144477735_052006.zim_retificacao", b)
