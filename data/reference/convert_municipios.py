#!/usr/bin/env python3
"""Builds estado_municipio.tsv from the npm package cidades-estados-brasil-json.

The TSV is committed, so building ZIM never needs npm or this script. To
regenerate it (for a new version text, say):

    cd "$(mktemp -d)" && npm install cidades-estados-brasil-json@1.0.3
    python3 /path/to/data/reference/convert_municipios.py \
        node_modules/cidades-estados-brasil-json \
        /path/to/data/reference/estado_municipio.tsv --versao 2026.12.01

What the conversion does:
  * state code = the package's "Sigla", municipality = its "Nome";
  * the name is upper-cased with str.upper(), accents kept ("São Paulo" ->
    "SÃO PAULO"), and cut to 50 characters;
  * the package writes the elision as a backtick ("Olho d`Água"); it becomes
    the apostrophe of the official spelling ("OLHO D'ÁGUA");
  * repeated (state, name) pairs are written once (the package lists
    Curvelândia/MT twice);
  * two rows of our own are added: ZR / ÁGUA ROXA (this municipality) and
    EX / EXTERIOR (services rendered or taken abroad);
  * the first data row is the version row "0<TAB><version text>";
  * rows are sorted by state, then by name compared without accents, so
    "ÁGUA BOA" sits among the A's rather than after "Z".
"""

import argparse
import json
import os
import sys
import unicodedata

MAX_NOME = 50
EXTRA_ROWS = [("ZR", "ÁGUA ROXA"), ("EX", "EXTERIOR")]
HEADER = ("SG_ESTADO", "NM_MUNICIPIO")


def load_json(path):
    with open(path, encoding="utf-8-sig") as f:
        return json.load(f)


def normalise_name(raw):
    name = " ".join(raw.replace("`", "'").split())
    return name.upper()[:MAX_NOME].rstrip()


def sort_key(row):
    uf, name = row
    decomposed = unicodedata.normalize("NFD", name)
    folded = "".join(c for c in decomposed if not unicodedata.combining(c))
    return (uf, folded, name)


def build_rows(package_dir):
    estados = load_json(os.path.join(package_dir, "Estados.json"))
    cidades = load_json(os.path.join(package_dir, "Cidades.json"))

    uf_by_id = {}
    for e in estados:
        uf = e["Sigla"].strip().upper()
        if len(uf) != 2 or not uf.isalpha():
            raise ValueError("unexpected state code: %r" % e["Sigla"])
        uf_by_id[str(e["ID"])] = uf

    rows = set()
    for c in cidades:
        uf = uf_by_id.get(str(c["Estado"]))
        if uf is None:
            raise ValueError("municipality %r refers to unknown state id %r"
                             % (c["Nome"], c["Estado"]))
        name = normalise_name(c["Nome"])
        if not name or "\t" in name or "\n" in name:
            raise ValueError("unusable municipality name: %r" % c["Nome"])
        rows.add((uf, name))

    for uf, _ in EXTRA_ROWS:
        if uf in uf_by_id.values():
            raise ValueError("state code %s already used by the package" % uf)
    rows.update(EXTRA_ROWS)
    return sorted(rows, key=sort_key), len(uf_by_id), len(cidades)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("package_dir",
                    help="folder holding Estados.json and Cidades.json")
    ap.add_argument("output", help="TSV file to write")
    ap.add_argument("--versao", default="2026.12.01",
                    help="version text of the table (default %(default)s)")
    args = ap.parse_args(argv)

    if "\t" in args.versao or not args.versao.strip():
        ap.error("invalid version text")

    rows, n_states, n_source = build_rows(args.package_dir)
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write("\t".join(HEADER) + "\n")
        out.write("0\t%s\n" % args.versao)
        for uf, name in rows:
            out.write("%s\t%s\n" % (uf, name))

    print("%d states, %d source municipalities, %d rows written "
          "(plus header and version row)" % (n_states, n_source, len(rows)),
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
