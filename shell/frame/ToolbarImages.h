// Toolbar, help and application icon images, drawn for VIDORAMA.

#pragma once

// One image row per line; keep the formatter from packing the pixel rows.
// clang-format off

// Open: an open yellow folder.
inline const char* const kToolbarOpen[] = {
    "16 15 5 1",
    ". c None",
    "# c #000000",
    "o c #808000",
    "Y c #FFFF00",
    "w c #FFFFFF",
    "................",
    "................",
    ".####...........",
    "#wYYY#..........",
    "#YYYYY########..",
    "#YYYYYYYYYYYo#..",
    "#YYYYYYYYYYYo#..",
    "#YYY############",
    "#YY#wwwwYYYYYo#.",
    "#Y#wYYYYYYYYo#..",
    "##wYYYYYYYYo#...",
    "#YYYYYYYYYo#....",
    "###########.....",
    "................",
    "................"
};

// Scene: a film strip with a small lamp.
inline const char* const kToolbarScene[] = {
    "16 15 7 1",
    ". c None",
    "# c #000000",
    "g c #008000",
    "x c #808080",
    "Y c #FFFF00",
    "C c #00FFFF",
    "w c #FFFFFF",
    "......Y....###..",
    ".......Y..#wYY#.",
    ".........#wYYYY#",
    ".....YY..#YYYYY#",
    "..........#YYY#.",
    ".......Y...#x#..",
    "################",
    "#w#w#w#w#w#w#w#w",
    "################",
    "#CCC#CCC#CCC#CCC",
    "#CCC#CCC#CCC#CCC",
    "#ggg#ggg#ggg#ggg",
    "################",
    "#w#w#w#w#w#w#w#w",
    "################"
};

// Lens: a camera lens seen from the front, glass with a highlight.
inline const char* const kToolbarLens[] = {
    "16 15 8 1",
    ". c None",
    "# c #000000",
    "n c #000080",
    "s c #C0C0C0",
    "x c #808080",
    "B c #0000FF",
    "C c #00FFFF",
    "w c #FFFFFF",
    ".....#####......",
    "...##sssss##....",
    "..#ss#####sx#...",
    ".#ss#BBBBB#xx#..",
    ".#s#BwwBBBB#x#..",
    "#s#BwwBBBBBn#x#.",
    "#s#BwBBBBBnn#x#.",
    "#s#BBBBBBnnn#x#.",
    "#s#BBBBBnnnn#x#.",
    "#s#BBBBnnnCn#x#.",
    ".#s#BBnnnCn#x#..",
    ".#sx#nnnnn#xx#..",
    "..#xx#####xx#...",
    "...##xxxxx##....",
    ".....#####......"
};

// Camera: a camera on a tripod.
inline const char* const kToolbarCamera[] = {
    "16 15 7 1",
    ". c None",
    "# c #000000",
    "n c #000080",
    "s c #C0C0C0",
    "x c #808080",
    "B c #0000FF",
    "w c #FFFFFF",
    "................",
    "..##......###...",
    ".##############.",
    ".#ssssssssssss#.",
    ".#xxxxx###xxxx#.",
    ".#xxxx#nBn#xxx#.",
    ".#xxxx#Bwn#xxx#.",
    ".#xxxx#nnn#xxx#.",
    ".#xxxxx###xxxx#.",
    ".##############.",
    "......#xx#......",
    ".....#.xx.#.....",
    "....#..xx..#....",
    "...#...xx...#...",
    "..#....xx....#.."
};

// Aim: a crosshair target reticle.
inline const char* const kToolbarAim[] = {
    "16 15 3 1",
    ". c None",
    "# c #000000",
    "R c #FF0000",
    ".......#........",
    ".......#........",
    ".....RRRRR......",
    "....R..#..R.....",
    "...R...#...R....",
    "..R.........R...",
    "..R.........R...",
    "##R##..R..##R##.",
    "..R.........R...",
    "..R.........R...",
    "...R...#...R....",
    "....R..#..R.....",
    ".....RRRRR......",
    ".......#........",
    ".......#........"
};

// Help: a question mark.
inline const char* const kToolbarHelp[] = {
    "16 15 3 1",
    ". c None",
    "n c #000080",
    "B c #0000FF",
    "................",
    ".....nnnnnn.....",
    "....nBBBBBBn....",
    "...nBBnnnnBBn...",
    "...nBBn..nBBn...",
    "....nn...nBBn...",
    "........nBBn....",
    ".......nBBn.....",
    "......nBBn......",
    "......nBBn......",
    ".......nn.......",
    "......nnnn......",
    "......nBBn......",
    "......nBBn......",
    ".......nn......."
};

// About: the information letter i.
inline const char* const kToolbarAbout[] = {
    "16 15 3 1",
    ". c None",
    "n c #000080",
    "B c #0000FF",
    "................",
    ".......nn.......",
    "......nBBn......",
    "......nBBn......",
    ".......nn.......",
    "................",
    ".....nnnnn......",
    ".....nBBBn......",
    "......nBBn......",
    "......nBBn......",
    "......nBBn......",
    "......nBBn......",
    ".....nnBBnn.....",
    ".....nBBBBn.....",
    ".....nnnnnn....."
};

// Exit: an open door with an arrow pointing out through it.
inline const char* const kToolbarExit[] = {
    "16 15 5 1",
    ". c None",
    "# c #000000",
    "r c #800000",
    "G c #00FF00",
    "Y c #FFFF00",
    "#########.......",
    "#YYYYYYr#.......",
    "#YYYYYrr#.......",
    "#YYYYrrr#.......",
    "#YYYrrrr#..#....",
    "#YYYrrrr#..##...",
    "#YYYrrrr#..#G#..",
    "#YY#########GG#.",
    "#YY#GGGGGGGGGGG#",
    "#YY#########GG#.",
    "#YYYrYrr#..#G#..",
    "#YYYYrrr#..##...",
    "#YYYYYrr#..#....",
    "#YYYYYYr#.......",
    "#########......."
};

// Application icon, 32x32: a house seen through a round fisheye lens.
inline const char* const kAppIcon32[] = {
    "32 32 9 1",
    ". c None",
    "# c #000000",
    "g c #008000",
    "t c #008080",
    "s c #C0C0C0",
    "x c #808080",
    "G c #00FF00",
    "Y c #FFFF00",
    "w c #FFFFFF",
    "............xxxxxxxx............",
    ".........xxxxssssssxxxx.........",
    "........xxwws######sssxx........",
    "......xxww############ssxx......",
    ".....xxw####xxx#########sxx.....",
    "....xxw##xxx#############sxx....",
    "...xxw##x#################sxx...",
    "...xw##x###GGGGGGGGG#######sx...",
    "..xw######GgGGGGGGGGG#######sx..",
    ".xxw#####GgggGGGGGGGGG######sxx.",
    ".xw#####GgggggGGGGGGGGG######sx.",
    ".xw####GgggggggGGGGGGGGG#####sx.",
    "xxs###GgggggggggGGGGGGGGG####sxx",
    "xs####GgggggggggG#######G#####sx",
    "xs####GgggggggggG#######G#####sx",
    "xs####GgggggggggG##YYY##G#####sx",
    "xs####GgggggggggG##YYY##G#####sx",
    "xs####Gggg###gggG##YYY##G#####sx",
    "xs####Gggg###gggG#######G#####sx",
    "xxs###Gggg###gggG#######G####sxx",
    ".xs###Gggg###gggG#######G####sx.",
    ".xst##Gggg###gggG#######G###tsx.",
    ".xxsttGGGGGGGGGGGGGGGGGGG#ttsxx.",
    "..xs##tttttttttttttttttttt##sx..",
    "...xstt##################ttsx...",
    "...xxs#ttt############ttt#sxx...",
    "....xxs###tttttttttttt###sxx....",
    ".....xxs################sxx.....",
    "......xxss############ssxx......",
    "........xxsss######sssxx........",
    ".........xxxxssssssxxxx.........",
    "............xxxxxxxx............"
};

// Application icon, 16x16: a house seen through a round fisheye lens.
inline const char* const kAppIcon16[] = {
    "16 16 8 1",
    ". c None",
    "# c #000000",
    "g c #008000",
    "t c #008080",
    "x c #808080",
    "G c #00FF00",
    "Y c #FFFF00",
    "w c #FFFFFF",
    ".....xxxxxx.....",
    "...xx######xx...",
    "..xw#########x..",
    ".xw###########x.",
    ".x####GGGGG###x.",
    "x####GgGGGGG###x",
    "x###GgggGGGGG##x",
    "x##GgggggGGGGG#x",
    "x##GgggggG###G#x",
    "x##Ggg#ggG#Y#G#x",
    "x##Ggg#ggG#Y#G#x",
    ".x#Ggg#ggG###Gx.",
    ".x#GGGGGGGGGGGx.",
    "..x#tttttttt#x..",
    "...xx######xx...",
    ".....xxxxxx....."
};

// clang-format on

// Toolbar images in toolbar order.
inline const char* const* const kToolbarImages[8] = {kToolbarOpen,   kToolbarScene, kToolbarLens,
                                                     kToolbarCamera, kToolbarAim,   kToolbarHelp,
                                                     kToolbarAbout,  kToolbarExit};
