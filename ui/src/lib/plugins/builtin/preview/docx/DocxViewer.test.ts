import { cleanup, render } from '@testing-library/svelte';
import { strToU8, zipSync } from 'fflate';
import { afterEach, describe, expect, it, vi } from 'vitest';

let bytes = new Uint8Array();
vi.mock('$lib/shared/binary-ipc', () => ({ readBinaryFile: async () => bytes }));
vi.mock('$lib/core/bridge', async (original) => ({ ...(await original<object>()), invokePlugin: vi.fn(async () => {}) }));
import DocxViewer from './DocxViewer.svelte';
import { DocxPreviewSession } from './docx-preview-session.svelte';

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
function docx(body: string, documentRels = '', parts: Record<string, string> = {}) {
	const rels = (inner: string) => `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${inner}</Relationships>`;
	return zipSync({
		'[Content_Types].xml': strToU8(
			'<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>'
		),
		'_rels/.rels': strToU8(rels('<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>')),
		'word/_rels/document.xml.rels': strToU8(rels(documentRels)),
		...Object.fromEntries(Object.entries(parts).map(([name, text]) => [name, strToU8(text)])),
		'word/document.xml': strToU8(`<?xml version="1.0"?><w:document xmlns:w="${W}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>${body}<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:body></w:document>`)
	});
}
const file = { name: 'm.docx', path: '/d/m.docx', is_dir: false, is_file: true, modified: 1 };

describe('the DOCX viewer', { timeout: 30_000 }, () => {
	afterEach(cleanup);

	it('renders the paragraphs into a shadow root without script links', async () => {
		bytes = docx(
			'<w:p><w:r><w:t>Minutes of the meeting</w:t></w:r></w:p><w:p><w:hyperlink r:id="rLink"><w:r><w:t>click</w:t></w:r></w:hyperlink></w:p>',
			'<Relationship Id="rLink" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="javascript:alert(1)" TargetMode="External"/>'
		);
		const session = new DocxPreviewSession();
		const { container } = render(DocxViewer, { file, session });
		await vi.waitFor(() => expect(session.ready).toBe(true), { timeout: 20_000 });
		const root = container.querySelector('[data-docx-document]')!.shadowRoot!;
		expect(root.textContent).toContain('Minutes of the meeting');
		expect(root.querySelector('section.docx')).not.toBeNull();
		expect(root.innerHTML).not.toContain('javascript:');
		expect(document.head.querySelectorAll('style').length).toBe(0);
		expect(session.pageCount).toBe(1);
	});

	it('loads nothing a style, a linked picture or a relationship names outside the app', async () => {
		const evil = 'https://evil.test';
		const picture = (blip: string) =>
			`<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent cx="914400" cy="457200"/><wp:docPr id="1" name="P"/>` +
			`<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">` +
			`<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="1" name="P"/><pic:cNvPicPr/></pic:nvPicPr>` +
			`<pic:blipFill>${blip}</pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="457200"/></a:xfrm></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>`;
		bytes = docx(
			'<w:p><w:pPr><w:pStyle w:val="Tracked"/></w:pPr><w:r><w:t>Styled</w:t></w:r></w:p>' +
				picture('<a:blip xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" r:link="rLinked"/>') +
				picture('<a:blip xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" r:embed="rRemote"/>'),
			`<Relationship Id="rStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>` +
				`<Relationship Id="rLinked" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="${evil}/linked.png" TargetMode="External"/>` +
				`<Relationship Id="rRemote" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="${evil}/remote.png" TargetMode="External"/>`,
			{
				'word/styles.xml':
					`<?xml version="1.0"?><w:styles xmlns:w="${W}"><w:style w:type="paragraph" w:styleId="Tracked"><w:name w:val="Tracked"/>` +
					`<w:pPr><w:shd w:val="clear" w:fill="FF0000;background-image:url(${evil}/style.png)"/></w:pPr>` +
					`<w:rPr><w:rFonts w:ascii="X;background:url(${evil}/font.png)"/></w:rPr></w:style></w:styles>`
			}
		);
		const session = new DocxPreviewSession();
		const { container } = render(DocxViewer, { file, session });
		await vi.waitFor(() => expect(session.ready).toBe(true), { timeout: 20_000 });
		const root = container.querySelector('[data-docx-document]')!.shadowRoot!;
		expect(root.textContent).toContain('Styled');
		expect(root.innerHTML).not.toContain('evil.test');
		expect(root.querySelectorAll('.office-blocked-image').length).toBe(2);
	});

	it('shows the failure text for a file that is no document', async () => {
		bytes = strToU8('not a zip');
		const session = new DocxPreviewSession();
		const view = render(DocxViewer, { file, session });
		await view.findByText('Unable to display document');
		expect(view.getByRole('button', { name: 'Open in System App' })).toBeTruthy();
		expect(session.ready).toBe(false);
	});
});
