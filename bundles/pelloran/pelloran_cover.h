// The cover a project document gets on the file browser's page when it has none of
// its own: a 200 by 200 pixel PNG image (a framed grey-blue gradient), as base-64 text.
#pragma once

namespace pelloran {

// Holds the picture as bare base-64 text, without a "data:" prefix, so code that needs a data URL
// has to add one. The adjacent literals are joined by the compiler into one null-terminated string
// with no line breaks in it; its length is `sizeof kDefaultProjectCover - 1`. The fragments form a
// single encoded stream, so a new picture means replacing all of them together. Because the array
// is an inline constant, every source file that includes this header shares one copy.
inline constexpr char kDefaultProjectCover[] =
    "iVBORw0KGgoAAAANSUhEUgAAAMgAAADICAIAAAAiOjnJAAAGBUlEQVR42u3SV26UWRhFUUbHYw+ic5MzmOQAxjYO4ACGTmNt"
    "SrZcEn/d76rOLfXTkvYItta169d/kFbeNQsElsASWBJYAktgSf8TrB9vrF31043n825e9vO8F7Nuzfpl0q+3X0777Vt3Lnp1"
    "1e8X3Z33x93X8+5ddmPe+qz7s25OuvVgY9rtbz28aPOqOxc9mnf30da8x5fdm/dm1pNZ9yc9ePp22sNvPbto+6pHF63Ne7z2"
    "bt7zy57M25n1YtbTSc9e7k5b+9ari/auen7R63kvXr+ft37Zy3n7szZmvZqUw6KKqpaq15sHISyqqCpUhbCooqpWlcCiiqqu"
    "qjFYVFHVUDUAiyqq2qpSWFRRVaqKYFFFVU/VegyLKqoKVetbESyqqKpVJbCooqqran3rMIZFFVVNVTEsqqiqVGWwqKKqoyqF"
    "RRVVpaqNBBZVVPVUhbCooqpWtfFmeVhUUdVVtQJYVFE1VTUKiyqqFqoagkUVVS1Vm2+OQlhUUVWoCmFRRVWtKoFFFVVdVauB"
    "RRVV36nafDsMiyqqpqpGYVFF1UJVQ7CooqqlaiuGRRVVhaoQFlVU1aoSWFRR1VW19fbD8rCooqqnKoZFFVWVqq3tBBZVVHVU"
    "DcGiiqqWqjcxLKqoKlSFsKiiqlaVwKKKqq6qFBZVVJWqIlhUUdVTNQSLKqpaqt6++xjCooqqQlUIiyqqalUJLKqo6qoag0UV"
    "VQ1VA7CooqqtKoVFFVWlqggWVVT1VG3HsKiiqlC1vRPBooqqWlUCiyqquqq2d45jWFRR1VQVw6KKqkpVBosqqjqqUlhUUVWq"
    "epfAooqqnqoQFlVU1are7S4PiyqquqpWAIsqqqaqRmFRRdVCVUOwqKKqpWpn9ySERRVVhaoQFlVU1aoSWFRR1VW1GlhUUfWd"
    "qp29YVhUUTVVNQqLKqoWqhqCRRVVLVW7MSyqqCpUhbCooqpWlcCiiqquqt290+VhUUVVT1UMiyqqKlW77xNYVFHVUTUEiyqq"
    "Wqr2YlhUUVWoCmFRRVWtKoFFFVVdVSksqqgqVUWwqKKqp2oIFlVUtVS93z8LYVFFVaEqhEUVVbWqBBZVVHVVjcGiiqqGqgFY"
    "VFHVVpXCooqqUlUEiyqqeqr2Y1hUUVWo2j+IYFFFVa0qgUUVVV1V+wefYlhUUdVUFcOiiqpKVQaLKqo6qlJYVFFVqjpIYFFF"
    "VU9VCIsqqmpVB4fLw6KKqq6qFcCiiqqpqlFYVFG1UNUQLKqoaqk6PPwcwqKKqkJVCIsqqmpVCSyqqOqqWg0sqqj6TtXh0TAs"
    "qqiaqhqFRRVVC1UNwaKKqpaqoxgWVVQVqkJYVFFVq0pgUUVVV9XR0fnysKiiqqcqhkUVVZWqow8JLKqo6qgagkUVVS1VH2JY"
    "VFFVqAphUUVVrSqBRRVVXVUpLKqoKlVFsKiiqqdqCBZVVLVUffz4JYRFFVWFqhAWVVTVqhJYVFHVVTUGiyqqGqoGYFFFVVtV"
    "CosqqkpVESyqqOqpOo5hUUVVoer4OIJFFVW1qgQWVVR1VR0ff41hUUVVU1UMiyqqKlUZLKqo6qhKYVFFVanqJIFFFVU9VSEs"
    "qqiqVZ2cLA+LKqq6qlYAiyqqpqpGYVFF1UJVQ7Cooqql6vTkzxAWVVQVqkJYVFFVq0pgUUVVV9VqYFFF1XeqTk+HYVFF1VTV"
    "KCyqqFqoaggWVVS1VJ3FsKiiqlAVwqKKqlpVAosqqrqqzk7/Wh4WVVT1VMWwqKKqUnV2lsCiiqqOqiFYVFHVUvUphkUVVYWq"
    "EBZVVNWqElhUUdVVlcKiiqpSVQSLKqp6qoZgUUVVS9XnT3+HsKiiqlAVwqKKqlpVAosqqrqqxmBRRVVD1QAsqqhqq0phUUVV"
    "qSqCRRVVPVXnMSyqqCpUnX+OYFFFVa0qgUUVVV1V55//iWFRRVVTVQyLKqoqVRksqqjqqEphUUVVqepLAosqqnqqQlhUUVWr"
    "+nK+PCyqqOqqWgEsqqiaqhqFRRVVC1UNwaKKqpaqr+f/hrCooqpQFcKiiqpaVQJLGgksgSWwBJYLAktgCSxpxf0HcaCmCBwJ"
    "5fQAAAAASUVORK5CYII=";

}  // namespace pelloran
