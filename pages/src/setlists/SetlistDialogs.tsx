import { useState } from 'react';
import type { Setlist } from '../api';
import { Dialog } from '../components/Dialog';
import { CloneHeroIcon, DynamicIcon, ImportIcon, PlusIcon, Spinner, YargIcon } from '../components/Icons';
import { Logo } from '../components/Logo';
import { exportFormats, type ExportFormatInfo } from './formats';

interface AddSetlistDialogProps {
  importing: boolean;
  importError: string | null;
  onCreate: (name: string) => void;
  onDynamic: () => void;
  onImport: () => void;
  onClose: () => void;
}

export function AddSetlistDialog({ importing, importError, onCreate, onDynamic, onImport, onClose }: AddSetlistDialogProps) {
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState('');
  const trimmed = name.trim();

  if (importing) {
    return (
      <Dialog title="Importing setlist..." onClose={onClose} locked>
        <p>Downloading and adding the setlist's songs to your library. This can take a moment.</p>
        <Spinner />
      </Dialog>
    );
  }
  if (naming) {
    const create = () => {
      if (trimmed !== '') onCreate(trimmed);
    };
    return (
      <Dialog
        title="New setlist"
        onClose={onClose}
        footer={
          <>
            <button type="button" onClick={() => setNaming(false)}>
              Back
            </button>
            <button type="button" className="primary" disabled={trimmed === ''} onClick={create}>
              Create
            </button>
          </>
        }
      >
        <input
          type="text"
          autoFocus
          placeholder="Setlist name"
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') create();
          }}
        />
      </Dialog>
    );
  }
  return (
    <Dialog
      title="Add a setlist"
      onClose={onClose}
      footer={
        <button type="button" onClick={onClose}>
          Cancel
        </button>
      }
    >
      {importError !== null && (
        <div className="error-notice" role="alert">
          {importError}
        </div>
      )}
      <div className="choices">
        <Choice icon={<PlusIcon size={22} />} title="New setlist" text="Start an empty setlist and add songs from your library." onClick={() => setNaming(true)} />
        <Choice icon={<DynamicIcon />} title="Dynamic setlist" text="Auto-build from filters like genre, decade and difficulty." onClick={onDynamic} />
        <Choice icon={<ImportIcon size={22} />} title="Import setlist" text="Open a shared .setlistx file and add its songs." onClick={onImport} />
      </div>
    </Dialog>
  );
}

function Choice({ icon, title, text, onClick }: { icon: React.ReactNode; title: string; text: string; onClick: () => void }) {
  return (
    <button type="button" className="choice" onClick={onClick}>
      <span className="choice-icon">{icon}</span>
      <span className="choice-text">
        <strong>{title}</strong>
        <span className="dim">{text}</span>
      </span>
    </button>
  );
}

const formatIcons = { setlistx: <Logo size={48} />, setlist: <CloneHeroIcon />, yarg: <YargIcon /> };

export function ExportDialog({
  setlist,
  onChoose,
  onClose,
}: {
  setlist: Setlist;
  onChoose: (format: ExportFormatInfo) => void;
  onClose: () => void;
}) {
  return (
    <Dialog
      title={`Export "${setlist.name}"`}
      onClose={onClose}
      footer={
        <button type="button" onClick={onClose}>
          Cancel
        </button>
      }
    >
      <div className="choices">
        {exportFormats.map((format) => (
          <Choice
            key={format.value}
            icon={formatIcons[format.value]}
            title={format.title}
            text={format.text}
            onClick={() => onChoose(format)}
          />
        ))}
      </div>
    </Dialog>
  );
}
