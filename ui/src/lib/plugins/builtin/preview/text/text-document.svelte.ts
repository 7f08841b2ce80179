// The text provider's session: one text or code file, saved when asked.
import type { PreviewSession } from '$lib/plugins/types';
import { TextFileDocument } from '../text-file/text-file-document.svelte';

export class TextDocumentController extends TextFileDocument implements PreviewSession {}
