// The metadata providers of DOCX and PPTX files, from the package's document properties; the ZIP
// reader loads with the first document read.
import type { MetadataProvider } from '$lib/plugins/types';

export function officeMetadataProvider(kind: 'docx' | 'pptx'): MetadataProvider {
	const docx = kind === 'docx';
	return {
		type: 'metadata',
		id: `quorex.${kind}.metadata`,
		name: docx ? 'DOCX Metadata' : 'PPTX Metadata',
		priority: 50,
		extensions: [kind],
		mimeTypes: [
			docx
				? 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'
				: 'application/vnd.openxmlformats-officedocument.presentationml.presentation'
		],
		extract: async (_entry, _raw, api) => {
			try {
				const [{ officeProperties }, bytes] = await Promise.all([import('./office-package'), api.readFile()]);
				return { ...officeProperties(bytes, kind) };
			} catch {
				return {};
			}
		},
		schema: {
			fields: docx
				? [
						{ key: 'pageCount', label: 'Pages', type: 'number' },
						{ key: 'wordCount', label: 'Words', type: 'number' },
						{ key: 'title', label: 'Title', type: 'string' },
						{ key: 'author', label: 'Author', type: 'string' }
					]
				: [
						{ key: 'slideCount', label: 'Slides', type: 'number' },
						{ key: 'title', label: 'Title', type: 'string' },
						{ key: 'author', label: 'Author', type: 'string' }
					]
		},
		columnPolicy: {
			autoVisible: 'when-dominant',
			defaultVisibleFields: docx ? ['pageCount', 'wordCount', 'title', 'author'] : ['slideCount', 'title', 'author']
		}
	};
}
