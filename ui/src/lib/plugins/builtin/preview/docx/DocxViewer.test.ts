import { cleanup, render } from '@testing-library/svelte';
import { strToU8, zipSync } from 'fflate';
import { afterEach, describe, expect, it, vi } from 'vitest';

let bytes = new Uint8Array();
vi.mock('$lib/shared/binary-ipc', () => ({ readBinaryFile: async () => bytes }));
vi.mock('$lib/core/bridge', async (original) => ({ ...(await original<object>()), invokePlugin: vi.fn(async () => {}) }));
import DocxViewer from './DocxViewer.svelte';
import { DocxPreviewSession } from './docx-preview-session.svelte';

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
function docx(body: string, documentRels = '') {
	const rels = (inner: string) => `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${inner}</Relationships>`;
	return zipSync({
		'[Content_Types].xml': strToU8(
			'<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>'
		),
		'_rels/.rels': strToU8(rels('<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>')),
		'word/_rels/document.xml.rels': strToU8(rels(documentRels)),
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

	it('shows the failure text for a file that is no document', async () => {
		bytes = strToU8('not a zip');
		const session = new DocxPreviewSession();
		const view = render(DocxViewer, { file, session });
		await view.findByText('Unable to display document');
		expect(view.getByRole('button', { name: 'Open in System App' })).toBeTruthy();
		expect(session.ready).toBe(false);
	});
});
