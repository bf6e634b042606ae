-- Tables of constant.db. The texts and lists are filled from the .tsv files beside this one.
CREATE TABLE lang (ios TEXT NOT NULL, zh TEXT, big5 TEXT, en TEXT, malay TEXT, th TEXT);
CREATE TABLE emoji (filename TEXT NOT NULL, english TEXT NOT NULL, chinese TEXT NOT NULL, sort INTEGER NOT NULL);
CREATE TABLE SMS_country (id INTEGER PRIMARY KEY, en TEXT, zh TEXT, big5 TEXT, prefix TEXT, price TEXT);
CREATE TABLE tb_areas (id INTEGER PRIMARY KEY, name TEXT, type INTEGER, parent_Id INTEGER,
                       zh TEXT, big5 TEXT, en TEXT, malay TEXT, th TEXT);
CREATE TABLE tb_constants (id INTEGER PRIMARY KEY, name TEXT, parent_Id INTEGER);
