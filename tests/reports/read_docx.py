"""Prints what python-docx reads from a .docx file, as JSON: every body paragraph with its style,
text, runs and inline pictures (extent in EMU, content type and SHA-1 of the embedded bytes)."""
import hashlib
import json
import sys

import docx
from docx.oxml.ns import qn

document = docx.Document(sys.argv[1])
paragraphs = []
for paragraph in document.paragraphs:
    runs = []
    for run in paragraph.runs:
        color = run.font.color.rgb if run.font.color.type is not None else None
        runs.append({"text": run.text, "italic": run.italic,
                     "color": str(color) if color is not None else None})
    pictures = []
    for inline in paragraph._p.iter(qn("wp:inline")):
        extent = inline.find(qn("wp:extent"))
        blip = next(inline.iter(qn("a:blip")))
        part = document.part.related_parts[blip.get(qn("r:embed"))]
        pictures.append({"cx": int(extent.get("cx")), "cy": int(extent.get("cy")),
                         "content_type": part.content_type,
                         "sha1": hashlib.sha1(part.blob).hexdigest()})
    paragraphs.append({"style": paragraph.style.name, "text": paragraph.text, "runs": runs,
                       "pictures": pictures})
shapes = [{"width": int(shape.width), "height": int(shape.height)}
          for shape in document.inline_shapes]
print(json.dumps({"paragraphs": paragraphs, "inline_shapes": shapes}, ensure_ascii=False))
