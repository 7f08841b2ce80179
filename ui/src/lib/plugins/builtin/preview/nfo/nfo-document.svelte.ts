// The NFO provider's session: the file decoded as UTF-8 or code page 437, editable only as UTF-8.
import type { PreviewSession } from '$lib/plugins/types';
import { TextFileDocument, type TextFileHost, type TextFileRead } from '../text-file/text-file-document.svelte';
import { decodeNfo, type NfoEncoding } from './cp437';

export interface NfoFileHost extends TextFileHost {
	readBytes(path: string): Promise<{ content: Uint8Array; revision: string }>;
}

type NfoRead = TextFileRead & { encoding: NfoEncoding };

export class NfoDocumentController extends TextFileDocument implements PreviewSession {
	encoding = $state<NfoEncoding | null>(null);

	constructor(private readonly nfoHost: NfoFileHost) {
		super(nfoHost);
	}

	override get canEdit(): boolean {
		return this.encoding === 'utf-8';
	}

	protected override resetLoaded(): void {
		this.encoding = null;
	}

	protected override async readFile(path: string): Promise<NfoRead> {
		const { content, revision } = await this.nfoHost.readBytes(path);
		return { ...decodeNfo(content), revision };
	}

	protected override accepted(read: TextFileRead): void {
		this.encoding = (read as NfoRead).encoding;
	}
}
