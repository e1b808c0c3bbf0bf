; A file that ends inside the MZ header.
        db "MZ", 0, 0, 0, 0, 0, 0
