// The run engine of tutorials: one open run per window, its step, its resume positions and its
// forward actions.
import type { Tutorial, TutorialCompletionStore, TutorialEventsAdapter, TutorialHost } from './types';

type AdvanceSource = 'next' | 'event';

/** What the run engine switches off when a run begins. */
export interface HelpModeSwitch {
	deactivate(): void;
}

const messageOf = (e: unknown) =>
	typeof e === 'string' && e.trim() ? e.trim() : e instanceof Error && e.message.trim() ? e.message.trim() : 'Unknown error';

export class TutorialManager {
	activeTutorial = $state.raw<Tutorial | null>(null);
	currentStep = $state(0);
	open = $state(false);
	catalog = $state.raw<Tutorial[]>([]);
	actionPending = $state(false);
	/** Bumped on each completion, so views that read `isCompleted` draw again. */
	completionVersion = $state(0);
	/** Bumped when a step's preparation has run, so its card measures a target that only then appeared. */
	preparedVersion = $state(0);

	#positions = new Map<string, number>();
	#subscription: { unsubscribe(): void } | null = null;
	#completion: TutorialCompletionStore | null = null;
	#completionRead: Promise<void> = Promise.resolve();
	#host: TutorialHost | null = null;
	#events: TutorialEventsAdapter | null = null;
	#help: HelpModeSwitch | null = null;
	#reportError: ((message: string) => void) | null = null;

	setCatalog(catalog: Tutorial[]): void {
		this.catalog = catalog;
	}
	setCompletionStore(store: TutorialCompletionStore | null): void {
		this.#completion = store;
		this.completionVersion++;
	}
	/** Takes the completion record once `read` answers; until then `completionRead()` is pending. */
	readCompletionStore(read: Promise<TutorialCompletionStore>): void {
		const done = read.then((store) => this.setCompletionStore(store));
		this.#completionRead = done.catch(() => {});
	}
	/** Settles once the completion record given to `readCompletionStore` is in (at once when none is being read). */
	completionRead(): Promise<void> {
		return this.#completionRead;
	}
	setHost(host: TutorialHost | null): void {
		this.#host = host;
	}
	setEventsAdapter(events: TutorialEventsAdapter | null): void {
		this.#events = events;
	}
	setHelpMode(help: HelpModeSwitch | null): void {
		this.#help = help;
	}
	/** Where a failed forward action says why (the run stays on its step). */
	setErrorReporter(report: ((message: string) => void) | null): void {
		this.#reportError = report;
	}

	init(): void {}

	destroy(): void {
		this.#endSubscription();
		this.#close();
		this.catalog = [];
		this.#positions.clear();
		this.#completion = null;
		this.#host = null;
		this.#events = null;
		this.#help = null;
		this.#reportError = null;
	}

	isCompleted(id: string): boolean {
		void this.completionVersion;
		return this.#completion?.isCompleted(id) ?? false;
	}

	getResumeStep(id: string): number | undefined {
		const position = this.#positions.get(id);
		return position !== undefined && position > 0 ? position : undefined;
	}

	start(id: string): boolean {
		return this.#begin(id, 0);
	}

	resume(id: string): boolean {
		return this.#begin(id, this.#positions.get(id) ?? 0);
	}

	next(): Promise<void> {
		return this.#advance('next');
	}

	prev(): void {
		if (!this.open || !this.activeTutorial || this.currentStep <= 0) return;
		this.#endSubscription();
		const index = this.currentStep - 1;
		if (index > 0) this.#positions.set(this.activeTutorial.id, index);
		else this.#positions.delete(this.activeTutorial.id);
		this.currentStep = index;
		void this.#enter(index);
	}

	dismiss(): void {
		if (!this.open || !this.activeTutorial) return;
		if (this.currentStep > 0) this.#positions.set(this.activeTutorial.id, this.currentStep);
		else this.#positions.delete(this.activeTutorial.id);
		this.#endSubscription();
		this.#close();
	}

	skip(): void {
		if (!this.open || !this.activeTutorial) return;
		this.complete();
	}

	complete(id?: string): void {
		const target = id ?? this.activeTutorial?.id;
		if (!target) return;
		if (this.#completion) this.#completion.markCompleted(target);
		// A completion made while the record is still being read is written once it is in.
		else void this.#completionRead.then(() => this.#completion?.markCompleted(target));
		this.completionVersion++;
		this.#positions.delete(target);
		if (this.activeTutorial?.id === target) {
			this.#endSubscription();
			this.#close();
		}
	}

	#begin(id: string, index: number): boolean {
		if (this.open) return false;
		const tutorial = this.catalog.find((t) => t.id === id);
		if (!tutorial || index < 0 || index >= tutorial.steps.length) return false;
		this.#help?.deactivate();
		this.activeTutorial = tutorial;
		this.currentStep = index;
		this.open = true;
		void this.#enter(index);
		return true;
	}

	#close(): void {
		this.activeTutorial = null;
		this.currentStep = 0;
		this.open = false;
		this.actionPending = false;
	}

	#endSubscription(): void {
		this.#subscription?.unsubscribe();
		this.#subscription = null;
	}

	#stillOn(tutorial: Tutorial, index: number): boolean {
		return this.open && this.activeTutorial === tutorial && this.currentStep === index;
	}

	async #enter(index: number): Promise<void> {
		this.#endSubscription();
		const tutorial = this.activeTutorial;
		if (!tutorial) return;
		const step = tutorial.steps[index];
		if (!step) {
			this.complete(tutorial.id);
			return;
		}
		if (step.before && this.#host) {
			try {
				await step.before(this.#host);
			} catch {
				// The run stays on the step with its card shown.
				return;
			}
			if (this.#stillOn(tutorial, index)) this.preparedVersion++;
		}
		if (!this.#stillOn(tutorial, index)) return;
		this.#subscribe(tutorial, index);
	}

	#subscribe(tutorial: Tutorial, index: number): void {
		const advance = tutorial.steps[index]?.advance;
		if (!advance || advance.on === 'next' || !this.#events) return;
		this.#subscription = this.#events.once(advance.event, (payload) => {
			this.#subscription = null;
			if (!this.#stillOn(tutorial, index)) return;
			if (advance.when && !advance.when(payload)) this.#subscribe(tutorial, index);
			else void this.#advance('event');
		});
	}

	async #advance(source: AdvanceSource): Promise<void> {
		const tutorial = this.activeTutorial;
		if (!this.open || !tutorial || this.actionPending) return;
		const index = this.currentStep;
		const step = tutorial.steps[index];
		if (!step) return;
		const on = step.advance?.on ?? 'next';
		if (on !== 'either' && on !== source) return;
		this.#endSubscription();
		if (step.action && this.#host) {
			this.actionPending = true;
			let failure: unknown = null;
			let failed = false;
			try {
				await step.action(this.#host);
			} catch (e) {
				failed = true;
				failure = e;
			}
			this.actionPending = false;
			if (!this.#stillOn(tutorial, index)) return;
			if (failed) {
				// The run stays on the step; the next forward request tries the action again.
				this.#subscribe(tutorial, index);
				this.#reportError?.(messageOf(failure));
				return;
			}
		}
		if (index >= tutorial.steps.length - 1) {
			this.complete(tutorial.id);
			return;
		}
		this.#positions.set(tutorial.id, index + 1);
		this.currentStep = index + 1;
		await this.#enter(index + 1);
	}
}
