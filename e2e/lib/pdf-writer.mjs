// A small PDF writer for tests: letter-size pages, each with one line of Helvetica text.

const escapeText = (text) => text.replace(/[\\()]/g, (c) => `\\${c}`);

/** The bytes of a PDF whose page i shows lines[i]; `info` fills the information dictionary. */
export function pdfWithLines(lines, info = {}) {
	const objects = [];
	const add = (body) => {
		objects.push(body);
		return objects.length;
	};
	const catalog = add(null);
	const pages = add(null);
	const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
	const kids = lines.map((line) => {
		const stream = `BT /F1 24 Tf 72 700 Td (${escapeText(line)}) Tj ET`;
		const content = add(`<< /Length ${Buffer.byteLength(stream, 'latin1')} >>\nstream\n${stream}\nendstream`);
		return add(`<< /Type /Page /Parent ${pages} 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${content} 0 R >>`);
	});
	objects[catalog - 1] = `<< /Type /Catalog /Pages ${pages} 0 R >>`;
	objects[pages - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${kids.length} >>`;
	const entries = Object.entries(info).map(([k, v]) => `/${k} (${escapeText(v)})`);
	const infoRef = entries.length > 0 ? add(`<< ${entries.join(' ')} >>`) : null;

	let out = '%PDF-1.7\n';
	const offsets = [];
	objects.forEach((body, i) => {
		offsets.push(Buffer.byteLength(out, 'latin1'));
		out += `${i + 1} 0 obj\n${body}\nendobj\n`;
	});
	const xref = Buffer.byteLength(out, 'latin1');
	out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
	for (const offset of offsets) out += `${String(offset).padStart(10, '0')} 00000 n \n`;
	out += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R${infoRef ? ` /Info ${infoRef} 0 R` : ''} >>\nstartxref\n${xref}\n%%EOF\n`;
	return Buffer.from(out, 'latin1');
}
