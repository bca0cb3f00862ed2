// A screen that a later part of the program fills. It says what will be here instead of leaving
// an empty box.

interface PlaceholderProps {
  area: string;
  title: string;
  text: string;
}

export function Placeholder({ area, title, text }: PlaceholderProps) {
  return (
    <section className="placeholder" data-area={area} aria-label={title}>
      <div className="placeholder__inner">
        <h2>{title}</h2>
        <p>{text}</p>
      </div>
    </section>
  );
}
