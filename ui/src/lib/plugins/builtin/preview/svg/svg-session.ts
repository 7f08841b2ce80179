// An SVG preview's document on the window's channel and local-file route.
import { localFileUrl } from '$lib/app/local-files';
import { textFileHost } from '../text-file/text-file-host';
import { SvgDocumentController } from './svg-document.svelte';

export function createSvgDocument(): SvgDocumentController {
	return new SvgDocumentController(textFileHost(), {
		fileUrl: localFileUrl,
		createObjectUrl: (blob) => URL.createObjectURL(blob),
		revokeObjectUrl: (url) => URL.revokeObjectURL(url)
	});
}
