// The metadata providers of DOCX and PPTX files, from the package's document properties.
import type { MetadataProvider } from '$lib/plugins/types';
import { officeProperties } from './office-package';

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
				return { ...officeProperties(await api.readFile(), kind) };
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
